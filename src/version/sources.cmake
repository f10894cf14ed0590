target_sources(lmq_core PRIVATE ${LMQ_DIR}/version.h ${LMQ_DIR}/version.cpp)

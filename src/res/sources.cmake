target_sources(lmq_core PRIVATE ${LMQ_DIR}/font.h ${LMQ_DIR}/font.cpp)
target_sources(lmq_gui PRIVATE ${LMQ_DIR}/icon.h ${LMQ_DIR}/icon.cpp)

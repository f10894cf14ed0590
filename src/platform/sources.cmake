target_sources(lmq_core PRIVATE ${LMQ_DIR}/platform.h ${LMQ_DIR}/platform_linux.cpp)

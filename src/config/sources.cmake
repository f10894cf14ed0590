target_sources(lmq_core PRIVATE ${LMQ_DIR}/config_str.h ${LMQ_DIR}/config.h ${LMQ_DIR}/config.cpp)

target_sources(lmq_core PRIVATE ${LMQ_DIR}/work_thread.h ${LMQ_DIR}/work_thread.cpp)

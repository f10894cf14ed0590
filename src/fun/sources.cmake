target_sources(lmq_core PRIVATE ${LMQ_DIR}/fun.h ${LMQ_DIR}/fun.cpp)
target_sources(lmq_gui PRIVATE ${LMQ_DIR}/fun_ui.h ${LMQ_DIR}/fun_ui.cpp)

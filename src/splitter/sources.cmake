lmq_gui_module(splitter
  SOURCES ${LMQ_DIR}/splitter.h ${LMQ_DIR}/splitter.cpp)

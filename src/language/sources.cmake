target_sources(lmq_core PRIVATE
  ${LMQ_DIR}/view_str.h ${LMQ_DIR}/cn.h ${LMQ_DIR}/cn.cpp ${LMQ_DIR}/en.h ${LMQ_DIR}/en.cpp
  ${LMQ_DIR}/languge.h ${LMQ_DIR}/languge.cpp)

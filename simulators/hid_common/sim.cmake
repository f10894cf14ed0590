add_library(lmq_sim_hid_common STATIC
  ${LMQ_DIR}/sim_hid_device.h ${LMQ_DIR}/sim_hid_device.cpp
  ${LMQ_DIR}/hid_bridge_publisher.h ${LMQ_DIR}/hid_bridge_publisher.cpp)
target_link_libraries(lmq_sim_hid_common PUBLIC lmq_sim lmq_hid)

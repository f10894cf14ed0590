# Simulated firmware-download device and the image builder used by the tests
# and benchmarks of the firmware download.
add_library(lmq_sim_dfu_device STATIC
  ${LMQ_DIR}/dfu_image_builder.h ${LMQ_DIR}/dfu_image_builder.cpp
  ${LMQ_DIR}/sim_dfu_device.h ${LMQ_DIR}/sim_dfu_device.cpp)
target_link_libraries(lmq_sim_dfu_device PUBLIC lmq_sim lmq_sim_hid_common)

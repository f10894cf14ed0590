# Simulated firmware-download device and the image builder used by the tests
# and benchmarks of the firmware download.
add_library(lmq_sim_dfu_device STATIC
  ${LMQ_DIR}/dfu_image_builder.h ${LMQ_DIR}/dfu_image_builder.cpp
  ${LMQ_DIR}/sim_dfu_device.h ${LMQ_DIR}/sim_dfu_device.cpp)
target_link_libraries(lmq_sim_dfu_device PUBLIC lmq_sim lmq_sim_hid_common lmq_dfu)

# Boards published in the virtual HID device folder, for the tool, the
# standalone downloader and demos without hardware.
add_executable(lmq-sim-dfu-device ${LMQ_DIR}/main.cpp)
target_link_libraries(lmq-sim-dfu-device PRIVATE lmq_sim_dfu_device)

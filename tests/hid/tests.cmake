lmq_add_test(test_hid_link SOURCES ${LMQ_DIR}/test_hid_link.cpp LIBS lmq_hid lmq_sim_hid_common)
lmq_add_test(test_hidapi_backend SOURCES ${LMQ_DIR}/test_hidapi_backend.cpp LIBS lmq_hid)
lmq_add_test(test_hid_bridge SOURCES ${LMQ_DIR}/test_hid_bridge.cpp LIBS lmq_hid lmq_sim_dfu_device)
target_compile_definitions(test_hid_bridge PRIVATE
  LMQ_SIM_DFU_DEVICE="$<TARGET_FILE:lmq-sim-dfu-device>" LMQ_SIM_RF_BOARD="$<TARGET_FILE:lmq-sim-rf-board>")
add_dependencies(test_hid_bridge lmq-sim-dfu-device lmq-sim-rf-board)

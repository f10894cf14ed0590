# The RF test tab's Sweep page against simulated RF test boards in their own
# processes (virtual serial ports, the virtual HID folder, one air), checked
# against lmq-rf per.
lmq_add_test(test_rf_sweep_page SOURCES ${LMQ_DIR}/test_rf_sweep_page.cpp
  LIBS lmq_rf_test_gui lmq_rf_cli GUI TIMEOUT 400)
target_compile_definitions(test_rf_sweep_page PRIVATE LMQ_RF_EXE="$<TARGET_FILE:lmq-rf>"
  LMQ_RF_BOARD_EXE="$<TARGET_FILE:lmq-sim-rf-board>")
add_dependencies(test_rf_sweep_page lmq-rf lmq-sim-rf-board)

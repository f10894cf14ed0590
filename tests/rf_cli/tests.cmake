# lmq-rf and lmq-rssi: option parsing, and the programs against simulated
# boards (virtual serial ports, the simulated HID backend, a shared air).
lmq_add_test(test_rf_cli_options SOURCES ${LMQ_DIR}/test_rf_cli_options.cpp LIBS lmq_rf_cli)
lmq_add_test(test_rf_cli_program SOURCES ${LMQ_DIR}/test_rf_cli_program.cpp
  LIBS lmq_rf_cli lmq_sim_rf_test_board lmq_sim_rssi_board TIMEOUT 300)
target_compile_definitions(test_rf_cli_program PRIVATE LMQ_RF_EXE="$<TARGET_FILE:lmq-rf>"
  LMQ_RF_BOARD_EXE="$<TARGET_FILE:lmq-sim-rf-board>" LMQ_RSSI_EXE="$<TARGET_FILE:lmq-rssi>")
add_dependencies(test_rf_cli_program lmq-rf lmq-rssi lmq-sim-rf-board)

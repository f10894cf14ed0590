# Command-line programs of the RF tools: lmq-rf (RF tests, packet error rate
# sweeps) and lmq-rssi (RSSI collection to CSV). Their logic is a core module,
# so it is tested without starting the programs.
lmq_core_module(rf_cli
  SOURCES ${LMQ_DIR}/rf_cli_options.h ${LMQ_DIR}/rf_cli_options.cpp
          ${LMQ_DIR}/rf_cli_host.h ${LMQ_DIR}/rf_cli_host.cpp
          ${LMQ_DIR}/rf_cli_csv.h ${LMQ_DIR}/rf_cli_csv.cpp
          ${LMQ_DIR}/rf_cli_run.h ${LMQ_DIR}/rf_cli_run.cpp ${LMQ_DIR}/rf_cli_list.cpp
          ${LMQ_DIR}/rf_cli_runners.h ${LMQ_DIR}/rf_per_sweep.h ${LMQ_DIR}/rf_per_sweep.cpp
          ${LMQ_DIR}/rf_sweep_run.h ${LMQ_DIR}/rf_sweep_run.cpp
          ${LMQ_DIR}/rf_cli_stop.h ${LMQ_DIR}/rf_cli_stop.cpp
          ${LMQ_DIR}/rssi_cli.h ${LMQ_DIR}/rssi_cli.cpp
  DEPS lmq_rf_test lmq_rf_signal_collection lmq_serial_port lmq_hid)
add_executable(lmq-rf ${LMQ_DIR}/lmq_rf_main.cpp)
target_link_libraries(lmq-rf PRIVATE lmq_rf_cli)
install(TARGETS lmq-rf RUNTIME DESTINATION bin)
add_executable(lmq-rssi ${LMQ_DIR}/lmq_rssi_main.cpp)
target_link_libraries(lmq-rssi PRIVATE lmq_rf_cli)
install(TARGETS lmq-rssi RUNTIME DESTINATION bin)

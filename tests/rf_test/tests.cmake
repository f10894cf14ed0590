# RF test core: HCI commands and the three runners against the simulated board.
lmq_add_test(test_hci SOURCES ${LMQ_DIR}/test_hci.cpp LIBS lmq_rf_test)
lmq_add_test(test_rf_runners
  SOURCES ${LMQ_DIR}/test_rf_runners.cpp ${LMQ_DIR}/test_rf_runners_rig.h ${LMQ_DIR}/test_rf_runners_rig.cpp
  LIBS lmq_rf_test lmq_sim_rf_test_board lmq_serial_port lmq_hid)
lmq_add_test(test_rf_runners_board_program SOURCES ${LMQ_DIR}/test_rf_runners_board_program.cpp
  LIBS lmq_serial_port)
target_compile_definitions(test_rf_runners_board_program PRIVATE LMQ_RF_BOARD_EXE="$<TARGET_FILE:lmq-sim-rf-board>")
add_dependencies(test_rf_runners_board_program lmq-sim-rf-board)
lmq_add_test(test_rf_air SOURCES ${LMQ_DIR}/test_rf_air.cpp LIBS lmq_sim_rf_test_board)

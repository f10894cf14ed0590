# RF test core: HCI commands and the three runners against the simulated board.
lmq_add_test(test_hci SOURCES ${LMQ_DIR}/test_hci.cpp LIBS lmq_rf_test)
lmq_add_test(test_rf_runners
  SOURCES ${LMQ_DIR}/test_rf_runners.cpp ${LMQ_DIR}/test_rf_runners_rig.h ${LMQ_DIR}/test_rf_runners_rig.cpp
  LIBS lmq_rf_test lmq_sim_rf_test_board lmq_serial_port lmq_hid)

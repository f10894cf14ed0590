# RF test core: HCI commands and the three runners against the simulated board.
lmq_add_test(test_hci SOURCES ${LMQ_DIR}/test_hci.cpp LIBS lmq_rf_test)

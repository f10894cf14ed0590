lmq_add_test(test_rf_signal_collection_contrl
  SOURCES ${LMQ_DIR}/test_rf_signal_collection_contrl.cpp
  LIBS lmq_rf_signal_collection)
lmq_add_test(test_rssi_bar_data SOURCES ${LMQ_DIR}/test_rssi_bar_data.cpp LIBS lmq_rf_signal_collection)
lmq_add_test(test_rf_signal_collection_dlg SOURCES ${LMQ_DIR}/test_rf_signal_collection_dlg.cpp
  LIBS lmq_rf_signal_collection_gui lmq_sim_rssi_board lmq_sim_rf_test_board GUI)
lmq_add_test(test_rssi_board_sim SOURCES ${LMQ_DIR}/test_rssi_board_sim.cpp
  LIBS lmq_rf_signal_collection lmq_sim_rssi_board lmq_serial_port)
lmq_add_test(test_rssi_history SOURCES ${LMQ_DIR}/test_rssi_history.cpp LIBS lmq_rf_signal_collection)

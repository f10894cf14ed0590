lmq_add_test(test_rf_signal_collection_contrl
  SOURCES ${LMQ_DIR}/test_rf_signal_collection_contrl.cpp
  LIBS lmq_rf_signal_collection)

lmq_core_module(rf_signal_collection
  SOURCES ${LMQ_DIR}/rf_signal_collection_contrl.h ${LMQ_DIR}/rf_signal_collection_contrl.cpp
          ${LMQ_DIR}/rssi_bar_data.h ${LMQ_DIR}/rssi_bar_data.cpp)

lmq_core_module(rf_signal_collection
  SOURCES ${LMQ_DIR}/rf_signal_collection_contrl.h ${LMQ_DIR}/rf_signal_collection_contrl.cpp
          ${LMQ_DIR}/rssi_bar_data.h ${LMQ_DIR}/rssi_bar_data.cpp
          ${LMQ_DIR}/rssi_collector.h ${LMQ_DIR}/rssi_collector.cpp
          ${LMQ_DIR}/rssi_history.h ${LMQ_DIR}/rssi_history.cpp
  DEPS lmq_serial_port)

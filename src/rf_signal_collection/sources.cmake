lmq_gui_module(rf_signal_collection
  SOURCES ${LMQ_DIR}/rf_signal_collection_dlg.h ${LMQ_DIR}/rf_signal_collection_dlg.cpp
          ${LMQ_DIR}/rf_signal_collection_port.cpp ${LMQ_DIR}/rf_signal_collection_run.cpp
          ${LMQ_DIR}/rf_signal_collection_face.h ${LMQ_DIR}/rf_signal_collection_face.cpp
          ${LMQ_DIR}/rssi_chart_view.h ${LMQ_DIR}/rssi_chart_view.cpp
          ${LMQ_DIR}/rssi_waterfall_view.h ${LMQ_DIR}/rssi_waterfall_view.cpp
  DEPS lmq_rf_signal_collection lmq_serial_port lmq_widgets_gui
       PkgConfig::QWT Qt5::Svg Qt5::PrintSupport)

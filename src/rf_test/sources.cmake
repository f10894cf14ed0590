# The RF test tab. Its core (HCI commands and the runners) is lmq_rf_test.
lmq_gui_module(rf_test
  SOURCES ${LMQ_DIR}/rf_test_form.h ${LMQ_DIR}/rf_test_form.cpp
          ${LMQ_DIR}/rf_test_dlg.h ${LMQ_DIR}/rf_test_dlg.cpp
          ${LMQ_DIR}/rf_test_dlg_link.cpp ${LMQ_DIR}/rf_test_dlg_usb.cpp
          ${LMQ_DIR}/rf_test_dlg_tests.cpp ${LMQ_DIR}/rf_test_dlg_files.cpp
          ${LMQ_DIR}/rf_test_dlg_log.h ${LMQ_DIR}/rf_test_dlg_log.cpp
          ${LMQ_DIR}/rf_sweep_settings.h ${LMQ_DIR}/rf_sweep_settings.cpp
          ${LMQ_DIR}/rf_sweep_chart.h ${LMQ_DIR}/rf_sweep_chart.cpp
          ${LMQ_DIR}/rf_sweep_page.h ${LMQ_DIR}/rf_sweep_page.cpp ${LMQ_DIR}/rf_sweep_results.cpp
  DEPS lmq_rf_test lmq_rf_cli lmq_serial_port lmq_hid lmq_widgets_gui lmq_splitter_gui PkgConfig::QWT)

lmq_gui_module(main_face
  SOURCES ${LMQ_DIR}/main_dlg.h ${LMQ_DIR}/main_dlg.cpp
    ${LMQ_DIR}/command_line.h ${LMQ_DIR}/command_line.cpp
  DEPS lmq_rf_test_gui lmq_rf_signal_collection_gui lmq_pinout_gui lmq_dfu_gui)

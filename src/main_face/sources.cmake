lmq_gui_module(main_face
  SOURCES ${LMQ_DIR}/main_dlg.h ${LMQ_DIR}/main_dlg.cpp
          ${LMQ_DIR}/command_line.h ${LMQ_DIR}/command_line.cpp
          ${LMQ_DIR}/menu_ctrl.h ${LMQ_DIR}/menu_ctrl.cpp ${LMQ_DIR}/menu_ctrl_files.cpp
          ${LMQ_DIR}/menu_ctrl_help.cpp ${LMQ_DIR}/menu_ctrl_update.cpp
          ${LMQ_DIR}/face_file_ops.h ${LMQ_DIR}/face_file_ops.cpp
          ${LMQ_DIR}/main_update.cpp ${LMQ_DIR}/update_menu.h ${LMQ_DIR}/update_menu.cpp
  DEPS lmq_rf_test_gui lmq_rf_signal_collection_gui lmq_pinout_gui lmq_dfu_gui lmq_settings_gui lmq_about_gui
       lmq_update_gui)

lmq_gui_module(settings
  SOURCES ${LMQ_DIR}/config_option_dlg.h ${LMQ_DIR}/config_option_dlg.cpp
          ${LMQ_DIR}/pinout_setting_dlg.h ${LMQ_DIR}/pinout_setting_dlg.cpp)

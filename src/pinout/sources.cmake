lmq_gui_module(pinout SOURCES
  ${LMQ_DIR}/pointout_dlg.h ${LMQ_DIR}/pointout_dlg.cpp
  ${LMQ_DIR}/pinout_list_dlg.h ${LMQ_DIR}/pinout_list_dlg.cpp
  ${LMQ_DIR}/pinout_config_dlg.h ${LMQ_DIR}/pinout_config_dlg.cpp
  ${LMQ_DIR}/pinout_cfg_widgets.h ${LMQ_DIR}/pinout_cfg_widgets.cpp
  ${LMQ_DIR}/pinout_paint.h ${LMQ_DIR}/pinout_paint.cpp
  ${LMQ_DIR}/paint_pintout_view.h ${LMQ_DIR}/paint_pintout_view.cpp
  ${LMQ_DIR}/pinout_paint_dlg.h ${LMQ_DIR}/pinout_paint_dlg.cpp
  DEPS lmq_pinout_model lmq_pinout_geometry lmq_widgets_gui lmq_splitter_gui)

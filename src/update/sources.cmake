lmq_gui_module(update SOURCES ${LMQ_DIR}/update_progress_dlg.h ${LMQ_DIR}/update_progress_dlg.cpp
  DEPS lmq_update)

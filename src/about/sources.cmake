lmq_gui_module(about SOURCES ${LMQ_DIR}/about_dlg.h ${LMQ_DIR}/about_dlg.cpp)

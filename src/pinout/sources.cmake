lmq_gui_module(pinout SOURCES ${LMQ_DIR}/pointout_dlg.h ${LMQ_DIR}/pointout_dlg.cpp)

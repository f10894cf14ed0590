lmq_gui_module(rf_signal_collection SOURCES ${LMQ_DIR}/rf_signal_collection_dlg.h ${LMQ_DIR}/rf_signal_collection_dlg.cpp)

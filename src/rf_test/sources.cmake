lmq_gui_module(rf_test SOURCES ${LMQ_DIR}/rf_test_dlg.h ${LMQ_DIR}/rf_test_dlg.cpp)

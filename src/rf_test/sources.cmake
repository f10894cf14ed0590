target_sources(lmq_gui PRIVATE ${LMQ_DIR}/rf_test_dlg.h)

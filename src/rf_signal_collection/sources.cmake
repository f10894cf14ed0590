target_sources(lmq_gui PRIVATE ${LMQ_DIR}/rf_signal_collection_dlg.h)

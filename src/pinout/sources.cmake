target_sources(lmq_gui PRIVATE ${LMQ_DIR}/pointout_dlg.h)

target_sources(lmq_gui PRIVATE ${LMQ_DIR}/dfu_face_dlg.h)

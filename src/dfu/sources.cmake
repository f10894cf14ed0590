lmq_gui_module(dfu SOURCES
  ${LMQ_DIR}/dfu_face_form.h ${LMQ_DIR}/dfu_face_form.cpp
  ${LMQ_DIR}/dfu_face_dlg.h ${LMQ_DIR}/dfu_face_dlg.cpp ${LMQ_DIR}/dfu_face_run.cpp
  DEPS lmq_dfu lmq_widgets_gui)

lmq_gui_module(dfu SOURCES ${LMQ_DIR}/dfu_face_dlg.h ${LMQ_DIR}/dfu_face_dlg.cpp)

target_sources(lmq_gui PRIVATE ${LMQ_DIR}/main_dlg.h ${LMQ_DIR}/main_dlg.cpp ${LMQ_DIR}/gui_init.h ${LMQ_DIR}/gui_init.cpp)

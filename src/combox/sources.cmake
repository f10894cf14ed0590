lmq_gui_module(widgets
  SOURCES ${LMQ_DIR}/my_qcombobox.h ${LMQ_DIR}/my_qcombobox.cpp
          ${LMQ_DIR}/extended_combobox.h ${LMQ_DIR}/extended_combobox.cpp)

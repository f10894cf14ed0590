lmq_add_test(test_splitter SOURCES ${LMQ_DIR}/test_splitter.cpp LIBS lmq_splitter_gui GUI)
lmq_add_test(test_combo_boxes SOURCES ${LMQ_DIR}/test_combo_boxes.cpp LIBS lmq_widgets_gui GUI)

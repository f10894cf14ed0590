lmq_add_test(test_dfu_program SOURCES ${LMQ_DIR}/test_dfu_program.cpp LIBS lmq_dfu lmq_sim_dfu_device)
lmq_add_test(test_dfu_usb_com SOURCES ${LMQ_DIR}/test_dfu_usb_com.cpp LIBS lmq_dfu)

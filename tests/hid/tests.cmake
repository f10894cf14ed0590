lmq_add_test(test_hid_link SOURCES ${LMQ_DIR}/test_hid_link.cpp LIBS lmq_hid lmq_sim_hid_common)
lmq_add_test(test_hidapi_backend SOURCES ${LMQ_DIR}/test_hidapi_backend.cpp LIBS lmq_hid)

lmq_add_test(test_serial_port_params SOURCES ${LMQ_DIR}/test_serial_port_params.cpp LIBS lmq_serial_port)
lmq_add_test(test_serial_port_link SOURCES ${LMQ_DIR}/test_serial_port_link.cpp
  LIBS lmq_serial_port lmq_sim_serial_common)

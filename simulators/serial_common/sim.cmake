# Pseudo-terminal peer for serial tests and board simulators.
add_library(lmq_sim_serial_common STATIC ${LMQ_DIR}/pty_device.h ${LMQ_DIR}/pty_device.cpp)
target_link_libraries(lmq_sim_serial_common PUBLIC lmq_sim lmq_serial_port)

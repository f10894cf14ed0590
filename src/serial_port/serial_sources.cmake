lmq_core_module(serial_port
  SOURCES ${LMQ_DIR}/serial_port_ctrl.h ${LMQ_DIR}/serial_port_ctrl.cpp ${LMQ_DIR}/serial_port_rx.cpp
  DEPS Qt5::SerialPort)

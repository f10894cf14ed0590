# RF test core: HCI packets and commands, and the three test runners. No
# widgets here; the panel (rf_test_dlg) implements RfTestHost.
lmq_core_module(rf_test SOURCES
  ${LMQ_DIR}/hci_packet.h ${LMQ_DIR}/hci_packet.cpp
  ${LMQ_DIR}/hci_command.h ${LMQ_DIR}/hci_command.cpp
  ${LMQ_DIR}/hci_commands.h ${LMQ_DIR}/hci_commands.cpp
  ${LMQ_DIR}/rf_test_host.h
  ${LMQ_DIR}/rf_base_test.h ${LMQ_DIR}/rf_base_test.cpp
  ${LMQ_DIR}/rf_tx_test.h ${LMQ_DIR}/rf_tx_test.cpp
  ${LMQ_DIR}/rf_carrier_test.h ${LMQ_DIR}/rf_carrier_test.cpp
  ${LMQ_DIR}/rf_rx_test.h ${LMQ_DIR}/rf_rx_test.cpp
  ${LMQ_DIR}/hci_capture.h ${LMQ_DIR}/hci_capture.cpp
  ${LMQ_DIR}/rf_hci_link.h ${LMQ_DIR}/rf_hci_link.cpp
  DEPS lmq_serial_port lmq_hid)

# Simulated RF test board: answers the HCI test commands over a serial line
# (pseudo-terminal) and through the USB HID tunnel; plus a stand-alone
# program that publishes it as a virtual serial port.
add_library(lmq_sim_rf_test_board STATIC
  ${LMQ_DIR}/rf_air.h ${LMQ_DIR}/rf_air.cpp
  ${LMQ_DIR}/rf_test_board.h ${LMQ_DIR}/rf_test_board.cpp
  ${LMQ_DIR}/rf_test_board_serial.h ${LMQ_DIR}/rf_test_board_serial.cpp
  ${LMQ_DIR}/rf_test_board_hid.h ${LMQ_DIR}/rf_test_board_hid.cpp)
target_link_libraries(lmq_sim_rf_test_board PUBLIC lmq_sim lmq_sim_serial_common lmq_sim_hid_common)

add_executable(lmq-sim-rf-board ${LMQ_DIR}/main.cpp)
target_link_libraries(lmq-sim-rf-board PRIVATE lmq_sim_rf_test_board)

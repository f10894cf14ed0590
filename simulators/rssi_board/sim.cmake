# Simulated RSSI viewer board: library for tests and benchmarks, and a
# program for demos without hardware.
add_library(lmq_sim_rssi_board STATIC ${LMQ_DIR}/rssi_board_sim.h ${LMQ_DIR}/rssi_board_sim.cpp)
target_link_libraries(lmq_sim_rssi_board PUBLIC lmq_sim lmq_sim_serial_common)

add_executable(lmq-sim-rssi-board ${LMQ_DIR}/main.cpp)
target_link_libraries(lmq-sim-rssi-board PRIVATE lmq_sim_rssi_board)

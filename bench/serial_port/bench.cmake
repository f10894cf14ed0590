# Round trip through the serial link on a pseudo-terminal, and the cost of an
# idle open link. Run: build/bench/bench_serial_port
add_executable(bench_serial_port ${LMQ_DIR}/bench_serial_port.cpp)
target_link_libraries(bench_serial_port PRIVATE lmq_serial_port lmq_sim_serial_common)

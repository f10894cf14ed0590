# lmq-demo-boards: starts and stops all simulated boards of a demo together.
add_executable(lmq-demo-boards ${LMQ_DIR}/main.cpp ${LMQ_DIR}/demo_boards.h ${LMQ_DIR}/demo_boards.cpp)
target_link_libraries(lmq-demo-boards PRIVATE lmq_sim lmq_serial_port)

# lmq-rf against simulated boards: per-test overhead beyond the board's own
# test time (test kind x link kind), and a 40 x 2 PER sweep on a shared air.
add_executable(bench_rf_cli ${LMQ_DIR}/bench_rf_cli.cpp)
target_link_libraries(bench_rf_cli PRIVATE lmq_rf_cli lmq_sim_rf_test_board)

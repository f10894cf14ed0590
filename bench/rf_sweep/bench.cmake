# The RF test tab's Sweep page: a 40 x 2 x 100 sweep against the sum of the
# packet times, and the GUI thread's longest event while it runs.
add_executable(bench_rf_sweep_page ${LMQ_DIR}/bench_rf_sweep_page.cpp)
target_link_libraries(bench_rf_sweep_page PRIVATE lmq_rf_test_gui lmq_rf_cli lmq_sim_rf_test_board)
# Pictures of the Sweep page during and after a sweep, in one language:
#   rf_sweep_shot OUTDIR en|cn   (run under Xvfb to see real fonts)
add_executable(rf_sweep_shot ${LMQ_DIR}/rf_sweep_shot.cpp)
target_link_libraries(rf_sweep_shot PRIVATE lmq_rf_test_gui lmq_rf_cli lmq_sim_rf_test_board)

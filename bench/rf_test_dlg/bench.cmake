# Cost of one log entry in the RF test tab's log views, empty and at
# 100 000 entries: appendHtml per entry against the panel's batched buffer.
add_executable(bench_rf_test_log ${LMQ_DIR}/bench_rf_test_log.cpp)
target_link_libraries(bench_rf_test_log PRIVATE lmq_rf_test_gui)

add_executable(bench_dfu_download ${LMQ_DIR}/bench_dfu_download.cpp)
target_link_libraries(bench_dfu_download PRIVATE lmq_dfu lmq_sim_dfu_device)

add_executable(bench_dfu_download ${LMQ_DIR}/bench_dfu_download.cpp)
target_link_libraries(bench_dfu_download PRIVATE lmq_dfu lmq_sim_dfu_device)

add_executable(bench_dfu_package ${LMQ_DIR}/bench_dfu_package.cpp)
target_link_libraries(bench_dfu_package PRIVATE lmq_dfu_gui lmq_dfu_downloader lmq_sim_dfu_device)
target_compile_definitions(bench_dfu_package PRIVATE LMQ472X_DFU="${LMQ_DFU_PLACED}")
add_dependencies(bench_dfu_package LMQ472xDfu)

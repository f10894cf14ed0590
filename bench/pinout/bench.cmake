# Pin library: group states after a pin change, chip type change, loading.
if(benchmark_FOUND)
  add_executable(bench_pinout ${LMQ_DIR}/bench_pinout.cpp)
  target_link_libraries(bench_pinout PRIVATE lmq_pinout_lib benchmark::benchmark)
  target_compile_definitions(bench_pinout PRIVATE LMQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_target_properties(bench_pinout PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endif()
# The pinout tab end to end (a plain timing program, needs no benchmark library).
add_executable(bench_pinout_tab ${LMQ_DIR}/bench_pinout_tab.cpp)
target_link_libraries(bench_pinout_tab PRIVATE lmq_pinout_gui lmq_shell_gui)
target_compile_definitions(bench_pinout_tab PRIVATE LMQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
set_target_properties(bench_pinout_tab PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)

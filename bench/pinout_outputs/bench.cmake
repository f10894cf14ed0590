# Pinout outputs: overlay, PDF report, picture.
if(benchmark_FOUND)
  add_executable(bench_pinout_outputs ${LMQ_DIR}/bench_pinout_outputs.cpp)
  target_link_libraries(bench_pinout_outputs PRIVATE lmq_pinout_gui benchmark::benchmark)
  target_compile_definitions(bench_pinout_outputs PRIVATE LMQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_compile_definitions(bench_pinout_outputs PRIVATE LMQ_PINOUT_EXPORT_EXE="$<TARGET_FILE:lmq-pinout-export>")
  add_dependencies(bench_pinout_outputs lmq-pinout-export)
  set_target_properties(bench_pinout_outputs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endif()

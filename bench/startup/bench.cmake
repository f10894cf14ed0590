# Start-up, deferred start-up step, language switch per tab and idle memory
# of the real main window, in fresh processes; see bench_startup.cpp.
add_executable(bench_startup ${LMQ_DIR}/bench_startup.cpp)
target_link_libraries(bench_startup PRIVATE lmq_main_face_gui)
# Beside the tool, so the panels find the delivered files as the tool does.
set_target_properties(bench_startup PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/src)
add_dependencies(bench_startup LMQ472xToolBox)

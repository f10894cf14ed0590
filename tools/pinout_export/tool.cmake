# Command-line export of the pinout tab's outputs (overlay, PDF, picture) for CI.
add_executable(lmq-pinout-export ${LMQ_DIR}/pinout_export.cpp)
target_link_libraries(lmq-pinout-export PRIVATE lmq_pinout_gui)
set_target_properties(lmq-pinout-export PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
# Like the tool, it finds res/ next to its executable in a development build.
add_custom_command(TARGET lmq-pinout-export POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/res $<TARGET_FILE_DIR:lmq-pinout-export>/res)
# Installed by the package rules, beside the tool (packaging/packaging.cmake).

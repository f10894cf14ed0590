add_executable(lmq-screenshot ${LMQ_DIR}/screenshot.cpp)
target_link_libraries(lmq-screenshot PRIVATE Qt5::Gui)
set_target_properties(lmq-screenshot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)

# The README's pictures: the real main window driven through each tab against
# the demo boards (scripts/screenshots runs it under Xvfb).
add_executable(lmq-screenshot-tour EXCLUDE_FROM_ALL ${LMQ_DIR}/screenshot_tour.cpp)
target_link_libraries(lmq-screenshot-tour PRIVATE lmq_main_face_gui PkgConfig::QUAZIP)
set_target_properties(lmq-screenshot-tour PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/src)

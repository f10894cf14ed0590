# The standalone downloader LMQ472xDfu: its own program on the same core
# library, placed where the tool's export finds it (res/file beside the tool).
lmq_core_module(dfu_downloader SOURCES
  ${LMQ_DIR}/dfu_downloader.h ${LMQ_DIR}/dfu_downloader.cpp
  DEPS lmq_dfu)
add_executable(LMQ472xDfu ${LMQ_DIR}/main.cpp
  ${LMQ_DIR}/dfu_downloader_window.h ${LMQ_DIR}/dfu_downloader_window.cpp)
target_link_libraries(LMQ472xDfu PRIVATE lmq_dfu_downloader lmq_shell Qt5::Widgets)
set_target_properties(LMQ472xDfu PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/src/res/file)

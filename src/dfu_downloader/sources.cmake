# The standalone downloader LMQ472xDfu: its own program on the same core
# library, placed where the tool's export finds it (res/file beside the tool).
lmq_core_module(dfu_downloader SOURCES
  ${LMQ_DIR}/dfu_downloader.h ${LMQ_DIR}/dfu_downloader.cpp
  DEPS lmq_dfu)
add_executable(LMQ472xDfu ${LMQ_DIR}/main.cpp
  ${LMQ_DIR}/dfu_downloader_cli.h ${LMQ_DIR}/dfu_downloader_cli.cpp
  ${LMQ_DIR}/dfu_downloader_window.h ${LMQ_DIR}/dfu_downloader_window.cpp)
target_link_libraries(LMQ472xDfu PRIVATE lmq_dfu_downloader lmq_shell Qt5::Widgets)
# The delivered copy carries no debug information: every package starts with
# it, so its size is what each export reads, sums and writes.
set(LMQ_DFU_PLACED ${CMAKE_BINARY_DIR}/src/res/file/LMQ472xDfu CACHE INTERNAL "placed downloader")
if(CMAKE_STRIP)
  set(lmq_place_cmd ${CMAKE_STRIP} --strip-debug -o ${LMQ_DFU_PLACED} $<TARGET_FILE:LMQ472xDfu>)
else()
  set(lmq_place_cmd ${CMAKE_COMMAND} -E copy $<TARGET_FILE:LMQ472xDfu> ${LMQ_DFU_PLACED})
endif()
add_custom_command(TARGET LMQ472xDfu POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/src/res/file
  COMMAND ${lmq_place_cmd})

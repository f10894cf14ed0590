# Manual pages, one per program in /usr/bin, made by help2man from the
# program's own --help and --version and an include file (NAME.h2m here)
# with the sections a help text has no room for: exit status, JSON
# records, examples, files, see also. Installed as share/man/man1/NAME.1.gz.
#
# LMQ_MAN_PROGRAMS: installed name=target whose program answers --help and
# --version.
set(LMQ_MAN_PROGRAMS
    lmq472x-toolbox=LMQ472xToolBox lmq-rf=lmq-rf lmq-rssi=lmq-rssi
    lmq-pinout-export=lmq-pinout-export lmq-pinout-pack=lmq-pinout-pack lmq-demo-boards=lmq-demo-boards
    lmq-sim-rf-board=lmq-sim-rf-board lmq-sim-rssi-board=lmq-sim-rssi-board
    lmq-sim-dfu-device=lmq-sim-dfu-device lmq472x-dfu=LMQ472xDfu)
set(LMQ_MAN_SOURCE "LMQ472x ToolBox 0.0.017")

find_program(LMQ_HELP2MAN help2man)
if(NOT LMQ_HELP2MAN)
  message(WARNING "help2man not found (scripts/install-deps installs it): no manual pages")
  return()
endif()

set(LMQ_MAN_DIR ${PROJECT_BINARY_DIR}/packaging/man)
set(LMQ_MAN_PAGES)
foreach(entry ${LMQ_MAN_PROGRAMS})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 name)
  list(GET pair 1 target)
  if(NOT TARGET ${target})
    continue()
  endif()
  set(include ${CMAKE_CURRENT_LIST_DIR}/${name}.h2m)
  set(page ${LMQ_MAN_DIR}/${name}.1)
  # No display: the programs answer --help and --version before any window.
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LMQ_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${LMQ_HELP2MAN} --no-info --no-discard-stderr --section=1 --source=${LMQ_MAN_SOURCE}
            --include=${include} --output=${page} $<TARGET_FILE:${target}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${target} ${include} ${CMAKE_CURRENT_LIST_FILE} VERBATIM)
  list(APPEND LMQ_MAN_PAGES ${page}.gz)
  install(FILES ${page}.gz DESTINATION share/man/man1)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${LMQ_MAN_PAGES})

lmq_add_test(test_command_line SOURCES ${LMQ_DIR}/test_command_line.cpp)
target_compile_definitions(test_command_line PRIVATE LMQ_TOOL_PATH="$<TARGET_FILE:LMQ472xToolBox>")
add_dependencies(test_command_line LMQ472xToolBox)

# The .deb read back by Debian's tools and run unpacked (scripts/test builds
# the package target before ctest).
add_test(NAME package_check
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_package.sh
          ${PROJECT_BINARY_DIR}/lmq472x-toolbox_${PROJECT_VERSION}_amd64.deb ${PROJECT_SOURCE_DIR})
set_tests_properties(package_check PROPERTIES TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

lmq_add_test(test_demo_boards SOURCES ${LMQ_DIR}/test_demo_boards.cpp LIBS lmq_serial_port lmq_hid)
target_compile_definitions(test_demo_boards PRIVATE LMQ_DEMO_BOARDS="$<TARGET_FILE:lmq-demo-boards>")
add_dependencies(test_demo_boards lmq-demo-boards lmq-sim-rf-board lmq-sim-rssi-board lmq-sim-dfu-device)

lmq_add_test(test_demo_flows SOURCES ${LMQ_DIR}/test_demo_flows.cpp LIBS lmq_main_face_gui lmq_sim_dfu_device GUI)
target_compile_definitions(test_demo_flows PRIVATE LMQ_DEMO_BOARDS="$<TARGET_FILE:lmq-demo-boards>")
add_dependencies(test_demo_flows lmq-demo-boards lmq-sim-rf-board lmq-sim-rssi-board lmq-sim-dfu-device)

lmq_add_test(test_system_quit SOURCES ${LMQ_DIR}/test_system_quit.cpp)
target_compile_definitions(test_system_quit PRIVATE LMQ_TOOL_PATH="$<TARGET_FILE:LMQ472xToolBox>")
add_dependencies(test_system_quit LMQ472xToolBox)

# --version, --help and a wrong option on every program the package puts in
# /usr/bin (the tool by its own name).
set(LMQ_PROGRAM_TARGETS lmq472x-toolbox=LMQ472xToolBox lmq-rf=lmq-rf lmq-rssi=lmq-rssi
    lmq-pinout-export=lmq-pinout-export lmq-pinout-pack=lmq-pinout-pack lmq-demo-boards=lmq-demo-boards
    lmq-sim-rf-board=lmq-sim-rf-board lmq-sim-rssi-board=lmq-sim-rssi-board
    lmq-sim-dfu-device=lmq-sim-dfu-device lmq472x-dfu=LMQ472xDfu)
set(LMQ_PROGRAMS)
set(LMQ_PROGRAM_DEPS)
foreach(entry ${LMQ_PROGRAM_TARGETS})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 name)
  list(GET pair 1 target)
  list(APPEND LMQ_PROGRAMS "${name}=$<TARGET_FILE:${target}>")
  list(APPEND LMQ_PROGRAM_DEPS ${target})
endforeach()
string(REPLACE ";" "|" LMQ_PROGRAMS "${LMQ_PROGRAMS}")
lmq_add_test(test_program_options SOURCES ${LMQ_DIR}/test_program_options.cpp)
target_compile_definitions(test_program_options PRIVATE LMQ_PROGRAMS="${LMQ_PROGRAMS}")
add_dependencies(test_program_options ${LMQ_PROGRAM_DEPS})

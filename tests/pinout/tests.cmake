# Pin library (loading, checking, queries), group state rules, built-in library.
add_library(lmq_pinout_test_fixture STATIC ${LMQ_DIR}/pinout_fixture.h ${LMQ_DIR}/pinout_fixture.cpp)
target_link_libraries(lmq_pinout_test_fixture PUBLIC Qt5::Core lmq_test_common)
lmq_add_test(test_pinout_lib_check SOURCES ${LMQ_DIR}/test_pinout_lib_check.cpp
  LIBS lmq_pinout_lib lmq_pinout_test_fixture)
lmq_add_test(test_pinout_lib SOURCES ${LMQ_DIR}/test_pinout_lib.cpp LIBS lmq_pinout_lib lmq_pinout_test_fixture)
lmq_add_test(test_pin_state_rules SOURCES ${LMQ_DIR}/test_pin_state_rules.cpp LIBS lmq_pinout_rules)
lmq_add_test(test_pinout_builtin SOURCES ${LMQ_DIR}/test_pinout_builtin.cpp
  LIBS lmq_pinout_lib lmq_pinout_test_fixture)
target_compile_definitions(test_pinout_builtin PRIVATE LMQ_PINOUT_PACK_EXE="$<TARGET_FILE:lmq-pinout-pack>")
add_dependencies(test_pinout_builtin lmq-pinout-pack)
lmq_add_test(test_pinout_model SOURCES ${LMQ_DIR}/test_pinout_model.cpp LIBS lmq_pinout_model lmq_pinout_test_fixture)
lmq_add_test(test_pinout_geometry SOURCES ${LMQ_DIR}/test_pinout_geometry.cpp LIBS lmq_pinout_geometry)
lmq_add_test(test_pinout_paint SOURCES ${LMQ_DIR}/test_pinout_paint.cpp LIBS lmq_pinout_gui GUI)
lmq_add_test(test_pointout_dlg SOURCES ${LMQ_DIR}/test_pointout_dlg.cpp LIBS lmq_pinout_gui lmq_pinout_test_fixture GUI)
# In a folder of its own: no built-in library beside it, so the tab shows
# exactly the test's chips (and none at all for the no-library case).
set_target_properties(test_pointout_dlg PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/pointout_tab)
# Device-tree overlay text, compiled by dtc against a base tree made from the library.
add_library(lmq_pinout_dtc_check STATIC ${LMQ_DIR}/dtc_check.h ${LMQ_DIR}/dtc_check.cpp
  ${LMQ_DIR}/run_tool.h ${LMQ_DIR}/run_tool.cpp)
target_link_libraries(lmq_pinout_dtc_check PUBLIC lmq_pinout_overlay lmq_pinout_lib lmq_test_common)
lmq_add_test(test_pinout_overlay SOURCES ${LMQ_DIR}/test_pinout_overlay.cpp
  LIBS lmq_pinout_overlay lmq_pinout_lib lmq_pinout_dtc_check lmq_pinout_test_fixture)
# Pinout PDF report, read back with qpdf and poppler.
lmq_add_test(test_pinout_pdf SOURCES ${LMQ_DIR}/test_pinout_pdf.cpp
  LIBS lmq_pinout_gui lmq_pinout_lib lmq_pinout_dtc_check GUI TIMEOUT 300)
# Offered names, configuration the panes settle, files put in place whole.
lmq_add_test(test_pinout_outputs SOURCES ${LMQ_DIR}/test_pinout_outputs.cpp
  LIBS lmq_pinout_outputs lmq_pinout_test_fixture)
# lmq-pinout-export as a program: exit codes, --strict, outputs read back.
lmq_add_test(test_pinout_export SOURCES ${LMQ_DIR}/test_pinout_export.cpp
  LIBS lmq_pinout_lib lmq_pinout_dtc_check lmq_pinout_test_fixture GUI TIMEOUT 300)
target_compile_definitions(test_pinout_export PRIVATE LMQ_PINOUT_EXPORT_EXE="$<TARGET_FILE:lmq-pinout-export>")
add_dependencies(test_pinout_export lmq-pinout-export)
# The tab's exports and picture save, and the same files from lmq-pinout-export.
lmq_add_test(test_pinout_tab_outputs SOURCES ${LMQ_DIR}/test_pinout_tab_outputs.cpp
  LIBS lmq_pinout_gui lmq_pinout_dtc_check GUI TIMEOUT 300)
target_compile_definitions(test_pinout_tab_outputs PRIVATE LMQ_PINOUT_EXPORT_EXE="$<TARGET_FILE:lmq-pinout-export>")
add_dependencies(test_pinout_tab_outputs lmq-pinout-export)
# The tab finds the built-in library next to its executable.
add_custom_command(TARGET test_pinout_tab_outputs POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/res $<TARGET_FILE_DIR:test_pinout_tab_outputs>/res)
# PNG encoding of the chip picture: pixels read back by Qt and by the converter.
lmq_add_test(test_png_encode SOURCES ${LMQ_DIR}/test_png_encode.cpp LIBS lmq_pinout_gui GUI)

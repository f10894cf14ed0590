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

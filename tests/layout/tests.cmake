lmq_add_test(layout SOURCES ${LMQ_DIR}/test_layout.cpp ${LMQ_DIR}/layout_checks.h ${LMQ_DIR}/layout_checks.cpp
  LIBS lmq_main_face_gui GUI TIMEOUT 300)
# Beside the tool, so the pinout tab finds the delivered chip library.
set_target_properties(layout PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/src)
add_dependencies(layout LMQ472xToolBox)

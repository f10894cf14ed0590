add_library(lmq_update_test_fixture STATIC ${LMQ_DIR}/update_fixture.h ${LMQ_DIR}/update_fixture.cpp)
target_link_libraries(lmq_update_test_fixture PUBLIC lmq_test_common Qt5::Core)
target_include_directories(lmq_update_test_fixture PUBLIC ${LMQ_DIR})
lmq_add_test(test_update_rules SOURCES ${LMQ_DIR}/test_update_rules.cpp LIBS lmq_update lmq_update_test_fixture)
lmq_add_test(test_version_update SOURCES ${LMQ_DIR}/test_version_update.cpp
  LIBS lmq_update lmq_update_test_fixture TIMEOUT 180)
lmq_add_test(test_update_removal SOURCES ${LMQ_DIR}/test_update_removal.cpp LIBS lmq_update)
lmq_add_test(test_update_gui SOURCES ${LMQ_DIR}/test_update_gui.cpp
  LIBS lmq_main_face_gui lmq_update_test_fixture GUI TIMEOUT 180)
add_executable(update_e2e_app ${LMQ_DIR}/update_e2e_app.cpp)
target_link_libraries(update_e2e_app PRIVATE lmq_gui lmq_main_face_gui)
lmq_add_test(test_update_e2e SOURCES ${LMQ_DIR}/test_update_e2e.cpp LIBS lmq_shell lmq_update_test_fixture TIMEOUT 180)
target_compile_definitions(test_update_e2e PRIVATE E2E_APP="$<TARGET_FILE:update_e2e_app>")
add_dependencies(test_update_e2e update_e2e_app)

add_library(lmq_update_test_fixture STATIC ${LMQ_DIR}/update_fixture.h ${LMQ_DIR}/update_fixture.cpp)
target_link_libraries(lmq_update_test_fixture PUBLIC lmq_test_common Qt5::Core)
lmq_add_test(test_update_rules SOURCES ${LMQ_DIR}/test_update_rules.cpp LIBS lmq_update lmq_update_test_fixture)
lmq_add_test(test_version_update SOURCES ${LMQ_DIR}/test_version_update.cpp
  LIBS lmq_update lmq_update_test_fixture TIMEOUT 180)
lmq_add_test(test_update_removal SOURCES ${LMQ_DIR}/test_update_removal.cpp LIBS lmq_update)
lmq_add_test(test_update_gui SOURCES ${LMQ_DIR}/test_update_gui.cpp
  LIBS lmq_main_face_gui lmq_update_test_fixture GUI TIMEOUT 180)

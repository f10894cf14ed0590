add_executable(bench_update ${LMQ_DIR}/bench_update.cpp)
target_link_libraries(bench_update PRIVATE lmq_main_face_gui lmq_update_test_fixture)

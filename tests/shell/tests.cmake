lmq_add_test(test_config SOURCES ${LMQ_DIR}/test_config.cpp)
lmq_add_test(test_fun SOURCES ${LMQ_DIR}/test_fun.cpp)
lmq_add_test(test_main_dlg SOURCES ${LMQ_DIR}/test_main_dlg.cpp LIBS lmq_main_face_gui GUI)
lmq_add_test(test_fun_ui SOURCES ${LMQ_DIR}/test_fun_ui.cpp GUI)
lmq_add_test(test_menu_ctrl
  SOURCES ${LMQ_DIR}/test_menu_ctrl.cpp ${LMQ_DIR}/menu_rig.h ${LMQ_DIR}/menu_rig.cpp
  LIBS lmq_main_face_gui lmq_sim_rssi_board GUI)
lmq_add_test(test_option_dlgs
  SOURCES ${LMQ_DIR}/test_option_dlgs.cpp ${LMQ_DIR}/menu_rig.h ${LMQ_DIR}/menu_rig.cpp
  LIBS lmq_main_face_gui GUI)
lmq_add_test(test_delivered_files
  SOURCES ${LMQ_DIR}/test_delivered_files.cpp ${PROJECT_SOURCE_DIR}/tests/dfu/dfu_engine_fixture.h
          ${PROJECT_SOURCE_DIR}/tests/dfu/dfu_engine_fixture.cpp
  LIBS lmq_dfu lmq_sim_dfu_device)
target_compile_definitions(test_delivered_files PRIVATE LMQ_DELIVERED_DIR="${LMQ_DELIVERED_DIR}")
add_dependencies(test_delivered_files lmq_delivered_files)
# Every file written through the one safe writer: links, pipes, sockets.
lmq_add_test(test_safe_write SOURCES ${LMQ_DIR}/test_safe_write.cpp)
lmq_add_test(test_write_targets SOURCES ${LMQ_DIR}/test_write_targets.cpp
  LIBS lmq_pinout_outputs lmq_pinout_model lmq_pinout_pdf_gui lmq_pinout_lib lmq_dfu lmq_rf_cli lmq_rf_test GUI)

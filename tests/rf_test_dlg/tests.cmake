lmq_add_test(test_rf_test_dlg SOURCES ${LMQ_DIR}/test_rf_test_dlg.cpp
  LIBS lmq_rf_test_gui lmq_sim_rf_test_board GUI TIMEOUT 240)
lmq_add_test(test_rf_test_dlg_main SOURCES ${LMQ_DIR}/test_rf_test_dlg_main.cpp
  LIBS lmq_main_face_gui lmq_sim_rf_test_board GUI)

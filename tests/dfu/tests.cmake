lmq_add_test(test_dfu_program SOURCES ${LMQ_DIR}/test_dfu_program.cpp LIBS lmq_dfu lmq_sim_dfu_device)
lmq_add_test(test_dfu_usb_com SOURCES ${LMQ_DIR}/test_dfu_usb_com.cpp LIBS lmq_dfu)
lmq_add_test(test_dfu_update_engine
  SOURCES ${LMQ_DIR}/test_dfu_update_engine.cpp ${LMQ_DIR}/dfu_engine_fixture.h ${LMQ_DIR}/dfu_engine_fixture.cpp
  LIBS lmq_dfu lmq_sim_dfu_device)
lmq_add_test(test_dfu_package SOURCES ${LMQ_DIR}/test_dfu_package.cpp LIBS lmq_dfu lmq_dfu_downloader lmq_sim_dfu_device)
lmq_add_test(test_dfu_face_dlg SOURCES ${LMQ_DIR}/test_dfu_face_dlg.cpp
  LIBS lmq_dfu_gui lmq_sim_dfu_device GUI TIMEOUT 180)
lmq_add_test(test_dfu_package_run SOURCES ${LMQ_DIR}/test_dfu_package_run.cpp
  LIBS lmq_dfu_gui lmq_sim_dfu_device GUI TIMEOUT 240)
target_compile_definitions(test_dfu_package_run PRIVATE
  LMQ472X_DFU="${LMQ_DFU_PLACED}" LMQ_SIM_DFU_DEVICE="$<TARGET_FILE:lmq-sim-dfu-device>"
  LMQ_SIM_RF_BOARD="$<TARGET_FILE:lmq-sim-rf-board>")
add_dependencies(test_dfu_package_run LMQ472xDfu lmq-sim-dfu-device lmq-sim-rf-board)

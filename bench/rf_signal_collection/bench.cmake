# Collection tick plus chart redraw, offscreen; and pictures of the tab.
add_executable(bench_rf_signal_collection ${LMQ_DIR}/bench_rf_signal_collection.cpp)
target_link_libraries(bench_rf_signal_collection PRIVATE lmq_rf_signal_collection_gui lmq_sim_rssi_board)
add_executable(rf_signal_collection_shot ${LMQ_DIR}/rf_signal_collection_shot.cpp)
target_link_libraries(rf_signal_collection_shot PRIVATE lmq_rf_signal_collection_gui lmq_sim_rssi_board)

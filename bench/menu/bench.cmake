# How long each menu command holds up the GUI thread (longest gap of a 1 ms
# timer): open/save per tab, language switch, guide, demo export, file
# manager, options and About dialogs.
add_executable(bench_menu ${LMQ_DIR}/bench_menu.cpp)
target_link_libraries(bench_menu PRIVATE lmq_main_face_gui)
# Pictures of the menus and the options and About dialogs, both languages.
add_executable(menu_shot ${LMQ_DIR}/menu_shot.cpp)
target_link_libraries(menu_shot PRIVATE lmq_main_face_gui)
set_target_properties(menu_shot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/src)

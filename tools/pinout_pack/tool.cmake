# Library authors' packer: checks a ".json" pin library and writes ".pack".
add_executable(lmq-pinout-pack ${LMQ_DIR}/pinout_pack.cpp)
target_link_libraries(lmq-pinout-pack PRIVATE lmq_pinout_lib)
set_target_properties(lmq-pinout-pack PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
install(TARGETS lmq-pinout-pack RUNTIME DESTINATION bin)

# The user guides and demo archives delivered in res/file beside the tool,
# made at build time from the sources here.
add_executable(lmq-make-demo-archives ${LMQ_DIR}/make_demo_archive.cpp)
target_link_libraries(lmq-make-demo-archives PRIVATE lmq_sim_dfu_device PkgConfig::QUAZIP)
add_executable(lmq-make-user-guides ${LMQ_DIR}/make_user_guide.cpp)
target_link_libraries(lmq-make-user-guides PRIVATE lmq_main_face_gui)
# Beside the tool, so that both find the tool's images the same way.
set_target_properties(lmq-make-demo-archives lmq-make-user-guides
  PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/src)

set(LMQ_DELIVERED_DIR ${PROJECT_BINARY_DIR}/src/res/file CACHE INTERNAL "delivered files made by the build")
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/demo_archives.stamp
  COMMAND lmq-make-demo-archives ${LMQ_DELIVERED_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_CURRENT_BINARY_DIR}/demo_archives.stamp
  DEPENDS lmq-make-demo-archives
  COMMENT "Demo firmware archives")
# The guides' texts live here; their pictures are the screenshot tour's
# (docs/images, the Chinese ones in docs/images/cn; scripts/screenshots).
file(GLOB LMQ_GUIDE_INPUTS CONFIGURE_DEPENDS ${LMQ_DIR}/guide/*.html
     ${PROJECT_SOURCE_DIR}/docs/images/*.png ${PROJECT_SOURCE_DIR}/docs/images/cn/*.png)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/user_guides.stamp
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:lmq-make-user-guides> ${LMQ_DELIVERED_DIR}
          ${LMQ_DIR}/guide ${PROJECT_SOURCE_DIR}/docs/images
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_CURRENT_BINARY_DIR}/user_guides.stamp
  DEPENDS lmq-make-user-guides ${LMQ_GUIDE_INPUTS}
  COMMENT "User guides")
add_custom_target(lmq_delivered_files ALL
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/demo_archives.stamp ${CMAKE_CURRENT_BINARY_DIR}/user_guides.stamp)
# The demo archives' images come from the tool's build.
add_dependencies(lmq_delivered_files LMQ472xToolBox)

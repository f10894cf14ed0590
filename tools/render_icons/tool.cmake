# Renders the editable SVG sources in res/image/src into the delivered images of res/image.
# Not part of the default build: run it by hand after changing a source (see res/image/README.md).
add_executable(render_icons EXCLUDE_FROM_ALL ${LMQ_DIR}/render_icons.cpp)
target_link_libraries(render_icons PRIVATE Qt5::Svg Qt5::Gui)
target_compile_definitions(render_icons PRIVATE LMQ_IMAGE_DIR="${PROJECT_SOURCE_DIR}/res/image")
set_target_properties(render_icons PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)

# Draws an SVG source into a PNG of a given size (desktop icons of the package).
add_executable(render_png ${LMQ_DIR}/render_png.cpp)
target_link_libraries(render_png PRIVATE Qt5::Svg Qt5::Gui)
set_target_properties(render_png PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)

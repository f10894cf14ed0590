lmq_gui_module(pinout SOURCES
  ${LMQ_DIR}/pointout_dlg.h ${LMQ_DIR}/pointout_dlg.cpp
  ${LMQ_DIR}/pinout_list_dlg.h ${LMQ_DIR}/pinout_list_dlg.cpp
  ${LMQ_DIR}/pinout_config_dlg.h ${LMQ_DIR}/pinout_config_dlg.cpp
  ${LMQ_DIR}/pinout_cfg_widgets.h ${LMQ_DIR}/pinout_cfg_widgets.cpp
  ${LMQ_DIR}/pinout_paint.h ${LMQ_DIR}/pinout_paint.cpp
  ${LMQ_DIR}/paint_pintout_view.h ${LMQ_DIR}/paint_pintout_view.cpp
  ${LMQ_DIR}/pinout_paint_dlg.h ${LMQ_DIR}/pinout_paint_dlg.cpp
  DEPS lmq_pinout_model lmq_pinout_geometry lmq_widgets_gui lmq_splitter_gui)
# Pinout PDF report: the page-layout engine and the report's content.
lmq_gui_module(pinout_pdf
  SOURCES ${LMQ_DIR}/pinout_config_to_pdf.h ${LMQ_DIR}/pinout_config_to_pdf.cpp
          ${LMQ_DIR}/pinout_report.h ${LMQ_DIR}/pinout_report.cpp
  DEPS lmq_pinout_lib Qt5::Gui)
# The tab's outputs: the chip picture (painted by the drawing's own code)
# and the export entry points, on the shared output code.
target_sources(lmq_pinout_gui PRIVATE
  ${LMQ_DIR}/pinout_picture.h ${LMQ_DIR}/pinout_picture.cpp
  ${LMQ_DIR}/pointout_dlg_outputs.cpp ${LMQ_DIR}/pinout_paint_dlg_outputs.cpp)
target_link_libraries(lmq_pinout_gui PUBLIC lmq_pinout_pdf_gui lmq_pinout_outputs)

lmq_gui_module(pinout SOURCES ${LMQ_DIR}/pointout_dlg.h ${LMQ_DIR}/pointout_dlg.cpp)
# Pinout PDF report: the page-layout engine and the report's content.
lmq_gui_module(pinout_pdf
  SOURCES ${LMQ_DIR}/pinout_config_to_pdf.h ${LMQ_DIR}/pinout_config_to_pdf.cpp
          ${LMQ_DIR}/pinout_report.h ${LMQ_DIR}/pinout_report.cpp
  DEPS lmq_pinout_lib Qt5::Gui)

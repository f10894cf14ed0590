# Chip pin library: loading, checking and queries; QtCore only.
lmq_core_module(pinout_lib
  SOURCES ${LMQ_DIR}/pinout_lib_ctrl.h ${LMQ_DIR}/pinout_lib_ctrl.cpp ${LMQ_DIR}/pinout_lib_check.cpp
  DEPS lmq_pinout_rules PkgConfig::UCHARDET)

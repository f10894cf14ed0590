# Pin function and group state rules: pure functions, QtCore only.
lmq_core_module(pinout_rules SOURCES ${LMQ_DIR}/pin_state_rules.h ${LMQ_DIR}/pin_state_rules.cpp)
# Pin selection model of the pinout tab (selection, configuration, files,
# history); QtCore only, shared by the panes and the exports.
lmq_core_module(pinout_model SOURCES ${LMQ_DIR}/pinout_model.h ${LMQ_DIR}/pinout_model.cpp DEPS lmq_pinout_lib)
# Chip drawing geometry and hit test: pure arithmetic, QtCore only.
lmq_core_module(pinout_geometry SOURCES ${LMQ_DIR}/pinout_geometry.h ${LMQ_DIR}/pinout_geometry.cpp)
# Device-tree overlay text of a pin selection: a pure function, QtCore only.
lmq_core_module(pinout_overlay
  SOURCES ${LMQ_DIR}/pinout_overlay.h ${LMQ_DIR}/pinout_overlay.cpp
  DEPS lmq_pinout_model)
# What the pinout tab and the command-line export share on the way to files.
lmq_core_module(pinout_outputs
  SOURCES ${LMQ_DIR}/pinout_outputs.h ${LMQ_DIR}/pinout_outputs.cpp
  DEPS lmq_pinout_overlay lmq_pinout_model)

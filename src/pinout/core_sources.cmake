# Pin function and group state rules: pure functions, QtCore only.
lmq_core_module(pinout_rules SOURCES ${LMQ_DIR}/pin_state_rules.h ${LMQ_DIR}/pin_state_rules.cpp)
# Device-tree overlay text of a pin selection: a pure function, QtCore only.
lmq_core_module(pinout_overlay
  SOURCES ${LMQ_DIR}/pinout_cfg.h ${LMQ_DIR}/pinout_overlay.h ${LMQ_DIR}/pinout_overlay.cpp
  DEPS lmq_pinout_rules)

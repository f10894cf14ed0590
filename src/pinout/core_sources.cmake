# Pin function and group state rules: pure functions, QtCore only.
lmq_core_module(pinout_rules SOURCES ${LMQ_DIR}/pin_state_rules.h ${LMQ_DIR}/pin_state_rules.cpp)

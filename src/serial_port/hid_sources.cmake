lmq_core_module(hid
  SOURCES ${LMQ_DIR}/hid_backend.h ${LMQ_DIR}/hid_backend_hidapi.cpp ${LMQ_DIR}/hid_identity.cpp
          ${LMQ_DIR}/hid_report_descriptor.h ${LMQ_DIR}/hid_report_descriptor.cpp
          ${LMQ_DIR}/hid_device_control.h ${LMQ_DIR}/hid_device_control.cpp
          ${LMQ_DIR}/hid_open_fail.h ${LMQ_DIR}/hid_open_fail.cpp
          ${LMQ_DIR}/hid_bridge.h ${LMQ_DIR}/hid_bridge.cpp ${LMQ_DIR}/hid_bridge_backend.cpp
  DEPS PkgConfig::HIDAPI)

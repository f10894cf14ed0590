lmq_core_module(hid
  SOURCES ${LMQ_DIR}/hid_backend.h ${LMQ_DIR}/hid_backend_hidapi.cpp
          ${LMQ_DIR}/hid_report_descriptor.h ${LMQ_DIR}/hid_report_descriptor.cpp
          ${LMQ_DIR}/hid_device_control.h ${LMQ_DIR}/hid_device_control.cpp
  DEPS PkgConfig::HIDAPI)

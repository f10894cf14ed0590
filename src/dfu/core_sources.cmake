# Firmware download core: CRC-32, image holder, DFU protocol and the download
# flow engine. No widgets: the DFU tab only wires its controls to the engine.
lmq_core_module(dfu SOURCES
  ${LMQ_DIR}/crc32.h ${LMQ_DIR}/crc32.cpp
  ${LMQ_DIR}/dfu_program.h ${LMQ_DIR}/dfu_program.cpp
  ${LMQ_DIR}/dfu_usb_com.h ${LMQ_DIR}/dfu_usb_com.cpp
  ${LMQ_DIR}/dfu_log.h ${LMQ_DIR}/dfu_log.cpp
  ${LMQ_DIR}/dfu_update_engine.h ${LMQ_DIR}/dfu_update_engine.cpp
  ${LMQ_DIR}/dfu_update_steps.cpp
  ${LMQ_DIR}/dfu_package.h ${LMQ_DIR}/dfu_package.cpp
  DEPS lmq_hid ZLIB::ZLIB)
# The package's byte sums and (un)scrambling run over megabytes in plain
# loops; GCC's -O2 cost model leaves them scalar (eight times the work).
set_source_files_properties(${LMQ_DIR}/dfu_package.cpp PROPERTIES
  COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-fvect-cost-model=dynamic>")

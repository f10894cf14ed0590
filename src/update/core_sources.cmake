# Self-update core: server query, signed download, unpack, removal script.
lmq_core_module(update SOURCES
  ${LMQ_DIR}/update_rules.h ${LMQ_DIR}/update_rules.cpp
  ${LMQ_DIR}/update_settings.h ${LMQ_DIR}/update_settings.cpp
  ${LMQ_DIR}/update_signature.h ${LMQ_DIR}/update_signature.cpp
  ${LMQ_DIR}/http_fetch.h ${LMQ_DIR}/http_fetch.cpp
  ${LMQ_DIR}/update_removal.h ${LMQ_DIR}/update_removal.cpp
  ${LMQ_DIR}/version_update.h ${LMQ_DIR}/version_update.cpp
  DEPS Qt5::Network OpenSSL::Crypto)

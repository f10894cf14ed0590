# Self-update core: server query, signed download, unpack, removal script.
lmq_core_module(update SOURCES
  ${LMQ_DIR}/update_rules.h ${LMQ_DIR}/update_rules.cpp
  ${LMQ_DIR}/update_settings.h ${LMQ_DIR}/update_settings.cpp
  ${LMQ_DIR}/update_signature.h ${LMQ_DIR}/update_signature.cpp
  ${LMQ_DIR}/http_fetch.h ${LMQ_DIR}/http_fetch.cpp
  ${LMQ_DIR}/update_removal.h ${LMQ_DIR}/update_removal.cpp
  ${LMQ_DIR}/version_update.h ${LMQ_DIR}/version_update.cpp
  DEPS Qt5::Network OpenSSL::Crypto)

# The publisher's release key (the public half, from
# "tools/sign_release.sh keygen"), set when a release is built. Empty by
# default: such a build offers no updates, as nobody could sign one for it.
set(LMQ_UPDATE_PUBLIC_KEY "" CACHE STRING "Base64 Ed25519 public key that signs releases (empty: no updates)")
if(NOT LMQ_UPDATE_PUBLIC_KEY STREQUAL "" AND NOT LMQ_UPDATE_PUBLIC_KEY MATCHES "^[A-Za-z0-9+/]+=*$")
  message(FATAL_ERROR "LMQ_UPDATE_PUBLIC_KEY is not a base64 key: ${LMQ_UPDATE_PUBLIC_KEY}")
endif()
target_compile_definitions(lmq_update PRIVATE LMQ_UPDATE_PUBLIC_KEY="${LMQ_UPDATE_PUBLIC_KEY}")

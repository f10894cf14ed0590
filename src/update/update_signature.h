#pragma once
#include <QByteArray>

// Releases are signed over the SHA-256 digest of the published file with
// Ed25519; the signature is the 64 raw bytes.
namespace update_signature {

// True only when key (32 raw bytes) is a valid Ed25519 key and signature
// (64 bytes) signs digest (32 bytes) under it.
bool verifyDigest(const QByteArray& digest, const QByteArray& signature, const QByteArray& public_key);

} // namespace update_signature

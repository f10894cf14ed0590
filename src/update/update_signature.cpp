/*
 * Checks an Ed25519 signature over a 32-byte digest with OpenSSL, using the digest itself as the
 * signed message. The key and the context are freed by unique_ptr on every return path.
 */
#include "update/update_signature.h"

#include <openssl/evp.h>

#include <memory>

namespace update_signature {

bool verifyDigest(const QByteArray& digest, const QByteArray& signature, const QByteArray& public_key) {
    if (digest.size() != 32 || signature.size() != 64 || public_key.size() != 32)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(public_key.constData()), 32),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 takes no separate message digest, so the digest type is null and verification is
    // done in one shot through EVP_DigestVerify.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()), 64,
                            reinterpret_cast<const unsigned char*>(digest.constData()), 32) == 1;
}

} // namespace update_signature

/*
 * Computes SHA-256 digests through OpenSSL's EVP interface. A Ctx owns one digest context, set to
 * SHA-256 at construction and again after each result, so one object can hash several messages in
 * turn. The static hash is a one-shot path that needs no object.
 */
#include "fun/sha256.h"

#include <openssl/evp.h>

struct Sha256::Ctx {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Ctx() { EVP_MD_CTX_free(md); }
    void reset() { EVP_DigestInit_ex(md, EVP_sha256(), nullptr); }
};

Sha256::Sha256() : ctx(std::make_unique<Ctx>()) {
    ctx->reset();
}

Sha256::~Sha256() = default;

void Sha256::addData(const char* data, qint64 size) {
    if (size > 0)
        EVP_DigestUpdate(ctx->md, data, size_t(size));
}

QByteArray Sha256::result() {
    QByteArray out(32, '\0');
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx->md, reinterpret_cast<unsigned char*>(out.data()), &len);
    ctx->reset();
    // A length other than 32 gives an empty array rather than a zero-padded one.
    return len == 32 ? out : QByteArray();
}

QByteArray Sha256::hash(const char* data, qint64 size) {
    QByteArray out(32, '\0');
    unsigned int len = 0;
    if (!EVP_Digest(data, size_t(qMax<qint64>(0, size)), reinterpret_cast<unsigned char*>(out.data()), &len,
                    EVP_sha256(), nullptr) ||
        len != 32)
        return QByteArray();
    return out;
}

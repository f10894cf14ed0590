#pragma once
#include <QByteArray>
#include <memory>

// SHA-256 through the crypto library the tool already links for signatures:
// several times faster than QCryptographicHash on large images and
// downloads. The digest is the raw 32 bytes.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void addData(const char* data, qint64 size);
    void addData(const QByteArray& data) { addData(data.constData(), data.size()); }
    // The digest of everything added; the object starts over afterwards.
    QByteArray result();

    static QByteArray hash(const char* data, qint64 size);
    static QByteArray hash(const QByteArray& data) { return hash(data.constData(), data.size()); }

private:
    struct Ctx;
    std::unique_ptr<Ctx> ctx;
};

#pragma once
#include <QByteArray>
#include <QMetaType>
#include <QProcess>
#include <QString>
#include <QVector>

#include <memory>

// A real update server on 127.0.0.1 (tests/update/update_server.py), serving
// a folder of the test's own.
class UpdateServer {
public:
    // With cert and key it speaks HTTPS.
    explicit UpdateServer(const QString& folder, const QString& cert = {}, const QString& key = {});
    ~UpdateServer();
    bool ok() const { return port > 0; }
    QString base() const; // scheme://127.0.0.1:port
    QString url(const QString& path) const { return base() + path; }
    // Sets the version query's reply body and status.
    void setReply(const QByteArray& body, int status = 200);
    QString folder;

private:
    std::unique_ptr<QProcess> proc;
    int port = 0;
    bool tls = false;
};

// A publisher key pair made with the release script; the private key stays
// in the test's folder.
struct ReleaseKey {
    QString private_pem;
    QString public_b64;
    bool make(const QString& folder);
    // Writes file + ".sig" with the release script.
    bool sign(const QString& file) const;
};

struct ZipMember {
    QString name;
    QByteArray data;
    int mode = 0644;
    bool symlink = false; // data is the link target
};
// Writes a ZIP archive with python's zipfile, modes kept.
bool makeZip(const QString& path, const QVector<ZipMember>& members);
// A self-signed certificate for 127.0.0.1 and its key.
bool makeCertificate(const QString& cert, const QString& key);
// Runs a program and returns its exit code (-1 when it did not run).
int runProgram(const QString& program, const QStringList& args, QByteArray* out = nullptr);
Q_DECLARE_METATYPE(ZipMember)

/*
 * Runs the helper processes the update tests rely on and waits for each: a Python update server,
 * the release signing script, Python's zipfile and openssl. UpdateServer starts the server script
 * on a folder, takes its port from the first line the script prints, and setReply writes the reply
 * body and status as files into that folder. runProgram is the shared blocking runner behind the
 * other helpers. ReleaseKey::make has to run before sign, because sign uses the private key path
 * that make sets.
 */
#include "update_fixture.h"

#include "test_util.h"

#include <QDir>
#include <QFile>

UpdateServer::UpdateServer(const QString& dir, const QString& cert, const QString& key)
    : folder(dir), proc(std::make_unique<QProcess>()), tls(!cert.isEmpty()) {
    QStringList args{sourcePath(QStringLiteral("tests/update/update_server.py")), folder};
    if (tls)
        args << cert << key;
    // stderr goes straight to the test's own stderr, so stdout carries nothing but the port line
    // read below.
    proc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc->start(QStringLiteral("python3"), args);
    // If python3 does not start, port stays 0 and ok() reports false.
    if (!proc->waitForStarted(5000))
        return;
    // The loop waits until a whole line is there, up to 5 s per wait, and gives up after one wait
    // with no data.
    while (!proc->canReadLine() && proc->waitForReadyRead(5000)) {
    }
    // With no line read, readLine gives an empty array and toInt gives 0, so ok() is false; a line
    // "8123\n" gives port 8123.
    port = proc->readLine().trimmed().toInt();
}

UpdateServer::~UpdateServer() {
    proc->kill();
    proc->waitForFinished(3000);
}

QString UpdateServer::base() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port);
}

void UpdateServer::setReply(const QByteArray& body, int status) {
    writeFile(folder + QStringLiteral("/reply.txt"), body);
    writeFile(folder + QStringLiteral("/status.txt"), QByteArray::number(status));
}

int runProgram(const QString& program, const QStringList& args, QByteArray* out) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForStarted(5000) || !p.waitForFinished(60000))
        return -1;
    if (out)
        *out = p.readAllStandardOutput();
    // A crash counts as -1 even though exitCode() still returns a number.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool ReleaseKey::make(const QString& folder) {
    private_pem = folder + QStringLiteral("/publisher.pem");
    // The old key is removed first so that keygen makes a fresh pair in its place.
    QFile::remove(private_pem);
    QByteArray out;
    if (runProgram(sourcePath(QStringLiteral("tools/sign_release.sh")),
                   {QStringLiteral("keygen"), private_pem}, &out) != 0)
        return false;
    public_b64 = QString::fromLatin1(out.trimmed());
    // An exit code of 0 with empty stdout still fails, since the public key is read from that
    // output.
    return !public_b64.isEmpty();
}

bool ReleaseKey::sign(const QString& file) const {
    return runProgram(sourcePath(QStringLiteral("tools/sign_release.sh")),
                      {QStringLiteral("sign"), private_pem, file}) == 0;
}

bool makeZip(const QString& path, const QVector<ZipMember>& members) {
    QString script = QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n");
    // With python3 -c, sys.argv[0] is "-c", so path is sys.argv[1] and the first member's name and
    // data are argv[2] and argv[3]. That is why i starts at 2. The script slot is filled in after
    // the loop.
    QStringList args{QStringLiteral("-c"), QString(), path};
    int i = 2;
    for (const ZipMember& m : members) {
        // The Unix mode goes in the top 16 bits of external_attr, and create_system 3 marks it as
        // Unix. The default 0644 gives 0100644, which is 33188; a symlink gives 0120777, which is
        // 41471.
        const int mode = m.symlink ? (0120000 | 0777) : (0100000 | m.mode);
        script += QStringLiteral("i = zipfile.ZipInfo(sys.argv[%1]); i.external_attr = %2 << 16; "
                                 "i.create_system = 3; z.writestr(i, sys.argv[%3].encode('latin-1'))\n")
                      .arg(i)
                      .arg(mode)
                      .arg(i + 1);
        // Data goes through Latin-1 in both directions, so each byte becomes one character and
        // comes back as the same byte.
        args << m.name << QString::fromLatin1(m.data);
        i += 2;
    }
    script += QStringLiteral("z.close()\n");
    args[1] = script;
    return runProgram(QStringLiteral("python3"), args) == 0;
}

bool makeCertificate(const QString& cert, const QString& key) {
    // Makes a P-256 key with no passphrase and a certificate valid for 2 days. The IP
    // subjectAltName lets TLS hostname checks pass for 127.0.0.1.
    return runProgram(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                       QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")}) == 0;
}

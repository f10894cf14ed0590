/*
 * Test helpers over the file system: they find fixtures under a source root taken from the
 * environment or a build-time default, read and write whole files, and create or classify nodes of
 * several kinds through POSIX calls, so tests can reach the code paths for targets that are not
 * regular files.
 */
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

QString sourcePath(const QString& relative) {
    QString root = qEnvironmentVariable("LMQ_SOURCE_DIR");
    // An unset or empty variable falls back to the build-time macro.
    if (root.isEmpty())
        root = QStringLiteral(LMQ_SOURCE_DIR_DEFAULT);
    return QDir(root).filePath(relative);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as failure too, not only a failed open.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

bool makeNode(const QString& path, const QString& kind, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("file"))
        return writeFile(path, data);
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(native.constData(), 0600) == 0;
    if (kind == QLatin1String("socket")) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The zero-initialized addr supplies the closing zero byte, so the path must be at least
        // one byte shorter than sun_path.
        if (size_t(native.size()) >= sizeof addr.sun_path)
            return false;
        std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        // The socket is closed right after bind; the bound name stays in the file system, and that
        // is what nodeKind then sees.
        if (fd >= 0)
            ::close(fd);
        return ok;
    }
    return false;
}

QString nodeKind(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("none");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link");
    if (S_ISREG(st.st_mode))
        return QStringLiteral("file");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("socket");
    return QStringLiteral("other");
}

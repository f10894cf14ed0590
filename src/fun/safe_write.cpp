/*
 * Implements the safe writer, which aims every write at the final target of its path. resolve
 * finds that target by resolving each folder part with realpath and examining the last name with
 * lstat and readlink, one link per pass. It stops at a missing name (a new file), a regular file,
 * or anything else (refused). SafeSaveFile resolves the path at open and again at commit, and
 * writeFile, writeAll and renameInto all build on it. writeAll resolves every output and rejects
 * duplicates before opening any, then writes all the temporaries, and only then commits them in
 * order.
 */
#include "fun/safe_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

QString errnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

QString kindRefused(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("is a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("is a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("is a socket");
    return QStringLiteral("is not a regular file");
}

// The folder part with its links resolved (a relative link is read from
// the folder it really lives in); unchanged when the folder is missing,
// the write then fails at open.
QString physicalFolder(const QString& folder) {
    char buf[PATH_MAX];
    if (::realpath(QFile::encodeName(folder).constData(), buf))
        return QFile::decodeName(buf);
    return folder;
}

QString readLink(const QString& path, int* err) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
    // readlink neither ends its text with a zero nor reports a cut, so a result that fills the
    // whole buffer counts as too long.
    if (n < 0 || n >= ssize_t(sizeof buf)) {
        *err = n < 0 ? errno : ENAMETOOLONG;
        return QString();
    }
    return QFile::decodeName(QByteArray(buf, int(n)));
}

} // namespace

namespace safe_write {

Target resolve(const QString& path) {
    Target t;
    if (path.isEmpty()) {
        t.error = QStringLiteral("no file name");
        return t;
    }
    // Split by hand: cleaning "a/link/../b" as text would skip the link,
    // while the system resolves ".." from where the link leads.
    QString current = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    // Each pass follows at most one link, so there are 41 passes: 40 links plus the final target.
    for (int links = 0; links <= kMaxLinks; ++links) {
        const int slash = current.lastIndexOf(QLatin1Char('/'));
        const QString name = current.mid(slash + 1);
        // Only the folder part goes through realpath. The last name is checked with lstat, so a
        // link there is seen and not followed. A slash at index 0 means the name sits in the root,
        // giving "/" and "x" -> "/x".
        const QString folder = physicalFolder(slash == 0 ? QStringLiteral("/") : current.left(slash));
        current = folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
        struct stat st {};
        if (::lstat(QFile::encodeName(current).constData(), &st) != 0) {
            // Any lstat error other than a missing name refuses the write, for example no
            // permission on the folder.
            if (errno != ENOENT) {
                t.error = QStringLiteral("%1: %2").arg(current, errnoText(errno));
                return t;
            }
            t.ok = true; // a new file
            t.path = current;
            return t;
        }
        if (!S_ISLNK(st.st_mode)) {
            t.path = current;
            if (!S_ISREG(st.st_mode)) {
                t.error = QStringLiteral("%1 %2; it is left as it is").arg(current, kindRefused(st.st_mode));
                return t;
            }
            t.ok = true;
            return t;
        }
        int err = 0;
        const QString link = readLink(current, &err);
        // A zero-length link text leaves err at 0 and is reported as ENOENT.
        if (link.isEmpty()) {
            t.error = QStringLiteral("%1: %2").arg(current, errnoText(err ? err : ENOENT));
            return t;
        }
        // A relative link is taken from the link's own physical folder. A dangling link ends in
        // the missing-name case on a later pass.
        current = QDir::isAbsolutePath(link) ? link : folder + QLatin1Char('/') + link;
    }
    t.error = QStringLiteral("%1: too many levels of links").arg(path);
    return t;
}

// stat follows links on both paths and compares device and inode, which catches hard links. A
// missing file on either side gives false.
bool sameFile(const QString& a, const QString& b) {
    const Target ta = resolve(a);
    const Target tb = resolve(b);
    if (!ta.path.isEmpty() && ta.path == tb.path)
        return true;
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The trailing slash keeps /data/out2/x from counting as inside /data/out. The folder itself is
// not inside itself.
bool isInside(const QString& path, const QString& folder) {
    if (folder.isEmpty())
        return false;
    const Target t = resolve(path);
    const QString where = !t.path.isEmpty() ? t.path : QFileInfo(path).absoluteFilePath();
    QString root = physicalFolder(QFileInfo(folder).absoluteFilePath());
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return where.startsWith(root);
}

// errorString already holds the reason from open or from the commit check before cancelWriting
// drops the temporary.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    SafeSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

bool writeAll(const QVector<Output>& outputs, QString* error, QString* failed_path) {
    const auto fail = [&](const QString& path, const QString& why) {
        if (error)
            *error = why;
        if (failed_path)
            *failed_path = path;
        return false;
    };
    // A refused target, or two paths meeting at one final target (such as a link and the file it
    // leads to), fails before any file is opened.
    QStringList targets;
    for (const Output& o : outputs) {
        const Target t = resolve(o.path);
        if (!t.ok)
            return fail(o.path, t.error);
        if (targets.contains(t.path))
            return fail(o.path, QStringLiteral("%1 is named for two outputs").arg(t.path));
        targets << t.path;
    }
    std::vector<std::unique_ptr<SafeSaveFile>> files;
    for (const Output& o : outputs) {
        files.push_back(std::make_unique<SafeSaveFile>(o.path));
        SafeSaveFile& f = *files.back();
        if (!f.open(QIODevice::WriteOnly) || f.write(o.bytes) != o.bytes.size() || !f.flush())
            return fail(o.path, f.errorString()); // the destructors drop every temporary file
    }
    for (int i = 0; i < outputs.size(); ++i) {
        if (!files[size_t(i)]->commit())
            return fail(outputs.at(i).path, files[size_t(i)]->errorString());
    }
    return true;
}

// The rename replaces the resolved target, not the link named by to. It fails across file systems
// (EXDEV).
bool renameInto(const QString& from, const QString& to, QString* error) {
    const Target target = resolve(to);
    if (!target.ok) {
        if (error)
            *error = target.error;
        return false;
    }
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(target.path).constData()) != 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(target.path, errnoText(errno));
        return false;
    }
    return true;
}

} // namespace safe_write

// Without the fallback, QSaveFile never writes into the target directly. requested keeps the path
// as given for the second check at commit.
SafeSaveFile::SafeSaveFile(const QString& path, QObject* parent) : QSaveFile(path, parent), requested(path) {
    setDirectWriteFallback(false);
}

// Setting the resolved name first puts the temporary beside the final target, so the rename
// replaces that target and not a link to it.
bool SafeSaveFile::open(OpenMode mode) {
    const safe_write::Target target = safe_write::resolve(requested);
    if (!target.ok) {
        setErrorString(target.error);
        return false;
    }
    setFileName(target.path);
    return QSaveFile::open(mode);
}

bool SafeSaveFile::commit() {
    if (!isOpen())
        return QSaveFile::commit();
    // The path must still resolve to the name open chose. A link retargeted in the meantime makes
    // the two differ.
    const safe_write::Target target = safe_write::resolve(requested);
    if (target.ok && target.path == fileName())
        return QSaveFile::commit();
    // Something else was put in place meanwhile: leave it.
    cancelWriting();
    // The error text is set after this commit so it replaces the one QSaveFile leaves.
    QSaveFile::commit(); // drops the temporary file
    setErrorString(target.ok ? QStringLiteral("%1 changed while it was being written").arg(requested)
                             : target.error);
    return false;
}

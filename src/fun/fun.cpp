#include "fun/fun.h"

#include "platform/platform.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>
#include <QThread>

#include <chrono>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>

QString Fun::getNowTimeStr() {
    // QDateTime stops at milliseconds; the log wants microseconds.
    const qint64 us = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(us / 1000);
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.")) +
           QStringLiteral("%1").arg(us % 1000000, 6, 10, QLatin1Char('0'));
}

QString Fun::getLocalTime() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Fun::getHexStr(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size() * 3);
    for (int i = 0; i < bytes.size(); ++i) {
        if (i)
            out += QLatin1Char(' ');
        out += QStringLiteral("%1").arg(static_cast<quint8>(bytes[i]), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString Fun::getHexStr(const QVector<int>& values) {
    QStringList parts;
    for (int v : values)
        parts << QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

std::optional<QString> Fun::decodeUtf8(const QByteArray& bytes) {
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return std::nullopt;
    return text;
}

StrData Fun::getStrData(const QString& text, qint64 min, qint64 max, int max_len, bool hex) {
    if (text.isEmpty())
        return {true, 0};
    if (text.size() > max_len)
        return {false, 0};
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, hex ? 16 : 10);
    if (!ok || value < 0)
        return {false, 0};
    const QString back =
        QStringLiteral("%1").arg(value, text.size(), hex ? 16 : 10, QLatin1Char('0')).toUpper();
    if (back != text.toUpper() || value < min || value > max)
        return {false, 0};
    return {true, static_cast<int>(value)};
}

namespace {

// read() into a fresh large buffer takes one page fault per page inside the
// copy, which costs more than the copy itself; asking for all of them in one
// call maps them at once. Only a hint: without it the read faults as before.
void prefault(char* data, qint64 size) {
#ifdef MADV_POPULATE_WRITE
    constexpr qint64 kWorthIt = 256 * 1024; // smaller blocks come from the heap, mapped already
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    if (size < kWorthIt || page <= 0)
        return;
    const auto first = (reinterpret_cast<quintptr>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<quintptr>(data) + size) / page * page;
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

} // namespace

FileReadResult Fun::readRegularFile(const QString& path, qint64 max_bytes) {
    FileReadResult result;
    if (path.isEmpty()) {
        result.error = QStringLiteral("no file name");
        return result;
    }
    // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = QStringLiteral("cannot open %1").arg(path);
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result.error = QStringLiteral("%1 is not a regular file").arg(path);
        return result;
    }
    if (st.st_size > max_bytes) {
        ::close(fd);
        result.error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(max_bytes);
        return result;
    }
    QByteArray data;
    data.resize(static_cast<int>(st.st_size));
    prefault(data.data(), data.size());
    qint64 got = 0;
    char probe = 0;
    for (;;) {
        // One byte past the expected end tells a file that grew meanwhile.
        char* dst = got < data.size() ? data.data() + got : &probe;
        const size_t want = got < data.size() ? static_cast<size_t>(data.size() - got) : 1;
        const ssize_t n = ::read(fd, dst, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            result.error = QStringLiteral("cannot read %1").arg(path);
            return result;
        }
        if (n == 0)
            break;
        if (dst == &probe) {
            ::close(fd);
            result.error = QStringLiteral("%1 changed while it was read").arg(path);
            return result;
        }
        got += n;
    }
    ::close(fd);
    data.resize(static_cast<int>(got));
    result.ok = true;
    result.data = std::move(data);
    return result;
}

QString Fun::getRealPath(const QString& relative) {
    // An absolute path names its file already.
    if (relative.startsWith(QLatin1Char('/')))
        return relative;
    QString rel = relative;
    // One leading separator (or "." and a separator) stands for the root
    // itself and merges into the joining separator.
    if (rel.startsWith(QLatin1String(".\\")) || rel.startsWith(QLatin1String("./")))
        rel.remove(0, 2);
    else if (rel.startsWith(QLatin1Char('\\')))
        rel.remove(0, 1);
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return platform::executableDir() + QLatin1Char('/') + rel;
}

int Fun::checkSelfMode() {
    const QDir dir(platform::executableDir());
    if (dir.exists(QLatin1String(platform::kInstallMarker)))
        return 2;
    QDir up = dir;
    for (int i = 0; i < 3; ++i) {
        if (up.exists(QStringLiteral("CMakeCache.txt")))
            return 0;
        if (!up.cdUp())
            break;
    }
    return 1;
}

void Fun::runSystemCmdNoViewShell(const QString& program, const QStringList& args) {
    if (program.isEmpty())
        return;
    platform::runHidden(program, args);
}

void Fun::explorerViewFile(const QString& path) {
    if (QFileInfo::exists(path))
        platform::showInFileManager(path);
}

bool Fun::openRun(const QString& path, bool jump) {
    QFileInfo info(path);
    if (!info.exists())
        return false;
    if (jump && QDir::setCurrent(info.absolutePath()))
        return platform::openWithDefaultApp(info.fileName());
    return platform::openWithDefaultApp(path);
}

void Fun::killTask(const QString& name_or_path) {
    const QString base = QFileInfo(name_or_path).fileName();
    if (!base.isEmpty())
        platform::killByImageName(base);
}

QStringList Fun::getWindowsRunProgram(const QString& prefix) {
    QStringList names;
    for (const platform::ProcessInfo& p : platform::listUserProcesses())
        if (p.image_name.startsWith(prefix))
            names << p.image_name;
    return names;
}

void Fun::killNameTask(const QString& name_or_path) {
    const QString stem = QFileInfo(name_or_path).completeBaseName();
    if (stem.isEmpty())
        return;
    bool self_named = false;
    for (const QString& name : getWindowsRunProgram(stem)) {
        if (QFileInfo(name).completeBaseName() != stem)
            killTask(name);
        else
            self_named = true;
    }
    if (self_named) {
        delayMs(100);
        killTask(name_or_path);
    }
}

void Fun::delayMs(int ms) {
    if (ms <= 0)
        return;
    QElapsedTimer timer;
    timer.start();
    const double target_ns = 0.9 * ms * 1e6;
    while (timer.nsecsElapsed() < target_ns) {
        if (ms >= 20)
            QThread::msleep(10);
    }
}

void Fun::delayMsNoSleep(double ms) {
    if (ms <= 0)
        return;
    QElapsedTimer timer;
    timer.start();
    const qint64 target_ns = static_cast<qint64>(ms * 1e6);
    while (timer.nsecsElapsed() < target_ns) {
    }
}

QString Fun::safeMemberName(const QString& name) {
    QStringList parts = name.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    if (!parts.isEmpty() && QRegularExpression(QStringLiteral("^[A-Za-z]:")).match(parts.first()).hasMatch())
        parts.first().remove(0, 2);
    QStringList safe;
    for (QString part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            continue;
        for (QChar& c : part) {
            if (c.unicode() < 32 || QStringLiteral("<>:\"|?*").contains(c))
                c = QLatin1Char('_');
        }
        safe << part;
    }
    return safe.join(QLatin1Char('/'));
}

namespace {
// The process's file-creation mask (read without changing it, which umask()
// cannot do safely beside other threads).
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(mask & 0777);
            }
        }
    }
    return 022;
}

// File type of a member as a Unix zip stores it (upper half of the external
// attributes); 0 when the archive carries none (made elsewhere).
quint32 memberFileType(const QuaZipFileInfo64& info) {
    const int made_on = info.versionCreated >> 8;
    if (made_on != 3) // 3: Unix
        return 0;
    return (info.externalAttr >> 16) & S_IFMT;
}

// Mode of an extracted file: the archive's permission bits (owner read and
// write always), never write for group or others, and never more than the
// umask allows.
mode_t extractedMode(QFileDevice::Permissions perms) {
    mode_t mode = 0666;
    if (perms) {
        mode = 0600;
        const std::pair<QFileDevice::Permission, mode_t> bits[] = {{QFileDevice::ExeOwner, 0100},
                                                                   {QFileDevice::ReadGroup, 0040},
                                                                   {QFileDevice::ExeGroup, 0010},
                                                                   {QFileDevice::ReadOther, 0004},
                                                                   {QFileDevice::ExeOther, 0001}};
        for (const auto& [perm, bit] : bits)
            if (perms & perm)
                mode |= bit;
    }
    return mode & ~currentUmask() & ~static_cast<mode_t>(022);
}

// Whether a member may be extracted to out/safe: nothing on the way is a
// link (a link put into the output folder would carry the write
// elsewhere), the folders on the way are folders, and what stands at the
// member's place already is of its own kind.
bool placeIsFree(const QString& out, const QString& safe, bool folder) {
    const QStringList parts = safe.split(QLatin1Char('/'));
    QString path = out;
    for (int i = 0; i < parts.size(); ++i) {
        path += QLatin1Char('/') + parts.at(i);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return errno == ENOENT; // the rest is made fresh
        if (S_ISLNK(st.st_mode))
            return false;
        const bool want_folder = folder || i + 1 < parts.size();
        if (want_folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
            return false;
    }
    return true;
}

bool extractCurrent(QuaZip& zip, const QString& out_dir, const QString& safe,
                    QFileDevice::Permissions perms) {
    const QString target = out_dir + QLatin1Char('/') + safe;
    if (!placeIsFree(out_dir, safe, false))
        return false;
    QuaZipFile member(&zip);
    if (!member.open(QIODevice::ReadOnly))
        return false;
    QDir().mkpath(QFileInfo(target).absolutePath());
    // No link is followed even if one appeared since the check; a pipe put
    // there meanwhile fails at once instead of blocking.
    const int fd = ::open(QFile::encodeName(target).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    QFile out;
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    char buf[65536];
    qint64 n;
    while ((n = member.read(buf, sizeof buf)) > 0) {
        if (out.write(buf, n) != n)
            return false;
    }
    member.close();
    if (n < 0 || member.getZipError() != UNZ_OK)
        return false;
    out.close();
    return ::chmod(QFile::encodeName(target).constData(), extractedMode(perms)) == 0;
}

bool isProgramMember(const QString& safe_name, QFileDevice::Permissions perms) {
    const QString suffix = platform::exeSuffix();
    if (!suffix.isEmpty())
        return safe_name.endsWith(suffix, Qt::CaseInsensitive);
    // Without a program suffix a program is what the archive marks
    // executable; a ".exe" member still counts for archives made elsewhere.
    const QFileDevice::Permissions exec =
        QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    return safe_name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) || (perms & exec);
}
} // namespace

UnpackResult Fun::unpackZip(const QString& archive, const QString& out_dir) {
    UnpackResult result;
    QuaZip zip(archive);
    if (!QFileInfo(archive).isFile() || !zip.open(QuaZip::mdUnzip))
        return result;
    result.ok = true;
    const QString out =
        out_dir.isEmpty() ? QFileInfo(archive).absolutePath() : QFileInfo(out_dir).absoluteFilePath();
    QDir().mkpath(out);
    bool found = false;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            result.ok = false;
            break;
        }
        const QString safe = safeMemberName(info.name);
        if (safe.isEmpty())
            continue;
        const QString target = out + QLatin1Char('/') + safe;
        if (info.name.endsWith(QLatin1Char('/')) || info.name.endsWith(QLatin1Char('\\'))) {
            if (!placeIsFree(out, safe, true)) {
                result.ok = false;
                break;
            }
            QDir().mkpath(target);
            continue;
        }
        // Links, devices and pipes are not files to unpack: a link member
        // would come out as a file holding the link's target text.
        const quint32 type = memberFileType(info);
        if (type != 0 && type != S_IFREG)
            continue;
        const QFileDevice::Permissions perms = info.getPermissions();
        if (!extractCurrent(zip, out, safe, perms)) {
            result.ok = false;
            break;
        }
        if (safe.count(QLatin1Char('/')) <= 1 && isProgramMember(safe, perms)) {
            result.exe_path = target;
            found = true;
        }
    }
    if (zip.getZipError() != UNZ_OK && zip.getZipError() != UNZ_END_OF_LIST_OF_FILE)
        result.ok = false;
    zip.close();
    if (!found)
        result.ok = false;
    return result;
}

/*
 * Drives the self-update. Worker threads started through startThread ask the server for its
 * version, which stores update_url and update_name. They then download the signed file through
 * HttpFetch, hashing each chunk as it is written and committing only after the Ed25519 check, and
 * unpack an archive over the installation. Paths that pass these checks are recorded under the
 * mutex, and setRunUpdate starts only those, so update_url must come from the check before
 * startUpdate and update_name must be set before setRunUpdate or deleteDir. abort_flag reaches
 * every HttpFetch through its cancel callback.
 */
#include "update/version_update.h"

#include "config/config.h"
#include "fun/fun.h"
#include "fun/safe_write.h"
#include "fun/sha256.h"
#include "gol.h"
#include "platform/platform.h"
#include "update/http_fetch.h"
#include "update/update_removal.h"
#include "update/update_signature.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkReply>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <unistd.h>

VersionUpdate::VersionUpdate(UpdateSettings settings) : cfg(std::move(settings)) {}

VersionUpdate::~VersionUpdate() {
    // Set first so that running fetches see their cancel callback fire and return; otherwise each
    // wait could last until a network timeout.
    abort_flag = true;
    for (const auto& t : threads)
        t->wait();
}

bool VersionUpdate::startThread(const QString& name, std::function<void()> fn) {
    if (abort_flag)
        return false;
    // Finished threads are dropped here, so the list does not grow with every check.
    threads.erase(std::remove_if(threads.begin(), threads.end(),
                                 [](const std::unique_ptr<QThread>& t) { return t->isFinished(); }),
                  threads.end());
    std::unique_ptr<QThread> thread(QThread::create(std::move(fn)));
    thread->setObjectName(name);
    thread->start();
    threads.push_back(std::move(thread));
    return true;
}

ServerVersion VersionUpdate::getServerVersion() {
    HttpFetch fetch(cfg.ca_file, [this] { return abort_flag.load(); });
    QByteArray body;
    const HttpFetch::Limits limits{update_rules::kCheckTimeoutMs, update_rules::kCheckTimeoutMs};
    const HttpFetch::Result r =
        fetch.getSmall(QUrl(cfg.versionQueryUrl()), limits, update_rules::kReplyLimit, &body);
    if (!r.ok) {
        qInfo().noquote() << "update check failed:" << r.error;
        // reached stays false here, so callers can tell a failed request from a reply that offers
        // no newer version.
        ServerVersion failed;
        failed.failure = int(r.failure);
        failed.http_status = r.status;
        failed.error = r.error;
        return failed;
    }
    return update_rules::parseReply(body);
}

namespace {
QStringList protectedNames() {
    // Neither the config temp file nor the running program's own file name may become a download
    // target. An application object must exist before applicationFilePath can be asked.
    QStringList names{Version().name + QStringLiteral("_config.temp")};
    if (QCoreApplication::instance())
        names << QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return names;
}

// Throttles progress reports to a few dozen a second; a report held back
// goes out at the next tick, so the last one is never lost.
struct ProgressGate {
    // Held by reference, so the gate must not outlive the ProgressFn it was built from.
    const VersionUpdate::ProgressFn& fn;
    QElapsedTimer last;
    qint64 total = 0;
    qint64 so_far = 0;
    bool pending = false;
    void report(qint64 t, qint64 n, bool final) {
        total = t;
        so_far = n;
        pending = true;
        // last starts invalid, so the very first report goes out at once.
        if (final || !last.isValid() || last.elapsed() >= update_rules::kProgressIntervalMs)
            flush();
    }
    void flush() {
        if (!pending || !fn)
            return;
        pending = false;
        last.restart();
        fn(total, so_far);
    }
    void tick() {
        if (pending && last.elapsed() >= update_rules::kProgressIntervalMs)
            flush();
    }
};
} // namespace

DownloadResult VersionUpdate::downloadUpdateFile(const QString& address, const ProgressFn& progress,
                                                 const QString& target_dir) {
    DownloadResult result;
    // Reset so that a cancel left over from an earlier download does not end this one.
    cancel_flag = false;
    const QString name = update_rules::downloadFileName(address, protectedNames());
    if (name.isEmpty()) {
        qInfo().noquote() << "update file name refused:" << address;
        return result;
    }
    const QString dir = target_dir.isEmpty() ? QDir::currentPath() : QFileInfo(target_dir).absoluteFilePath();
    // Set before any check so that a failed result still names where the file would have gone.
    result.path = QDir(dir).absoluteFilePath(name);
    const QByteArray key = cfg.publicKeyBytes();
    if (key.isEmpty()) {
        qInfo() << "update public key is not valid; updates are refused";
        return result;
    }
    HttpFetch fetch(cfg.ca_file, [this] { return abort_flag.load() || cancel_flag.load(); });
    const HttpFetch::Limits limits{0, update_rules::kIdleTimeoutMs};
    QByteArray signature;
    const HttpFetch::Result sig = fetch.getSmall(QUrl(address + QStringLiteral(".sig")), limits,
                                                 update_rules::kSignatureLimit, &signature);
    // The signature is fetched first and must be exactly 64 bytes; without it nothing is written.
    if (!sig.ok || signature.size() != 64) {
        qInfo().noquote() << "update signature missing:" << sig.error;
        return result;
    }
    SafeSaveFile file(result.path);
    if (!file.open(QIODevice::WriteOnly)) {
        qInfo().noquote() << "update file not written:" << file.errorString();
        return result;
    }
    result.path = file.fileName(); // where the file really lands (links followed)
    Sha256 hash;
    qint64 total = -1;
    qint64 written = 0;
    ProgressGate gate{progress, {}};
    fetch.setTick([&gate] { gate.tick(); });
    const HttpFetch::Result got = fetch.get(
        QUrl(address), limits,
        [&](QNetworkReply* reply) {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            // A reply without Content-Length is refused, because the size limit and the final byte
            // count both need it.
            if (!length.isValid())
                return false;
            total = length.toLongLong();
            if (total < 0 || total > cfg.max_download)
                return false;
            const QStorageInfo storage(dir);
            // When free space is unknown, the download goes on; when it is known, it must be
            // strictly larger, so 10 MB free for a 10 MB file is refused.
            return !storage.isValid() || storage.bytesAvailable() < 0 || storage.bytesAvailable() > total;
        },
        [&](const char* data, qint64 n) {
            // More bytes than announced, or a short write, ends the transfer.
            if (written + n > total || file.write(data, n) != n)
                return false;
            hash.addData(data, n);
            written += n;
            gate.report(total, written, false);
            return true;
        });
    if (total >= 0)
        gate.report(total, written, true);
    // A short body also fails: 900 of 1000 announced bytes leaves written != total even when the
    // fetch itself reported success.
    if (!got.ok || written != total) {
        qInfo().noquote() << "update download failed:" << got.error << written << "of" << total;
        file.cancelWriting();
        return result;
    }
    // Checked before commit, so a file whose signature fails never reaches its final name and is
    // discarded.
    if (!update_signature::verifyDigest(hash.result(), signature, key)) {
        qInfo() << "update signature does not match";
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        qInfo().noquote() << "update file not written:" << file.errorString();
        return result;
    }
    markStartable(result.path);
    result.ok = true;
    return result;
}

bool VersionUpdate::startUpdateCheck(NameFn callback) {
    return startThread(QStringLiteral("checkUpdateThread"),
                       [this, callback] { updateCheckThread(callback); });
}

void VersionUpdate::updateCheckThread(const NameFn& callback) {
    const ServerVersion server = getServerVersion();
    // Only a reachable server with a strictly newer version counts; a reply with no version line
    // holds -1 and never does.
    if (!server.reached || server.version <= version_info.version)
        return;
    update_url = server.url;
    update_name = version_info.getName(server.version);
    if (callback)
        callback(update_name);
    // The callback sees the bare name, and the platform's executable suffix is added only
    // afterwards, for setRunUpdate.
    update_name += platform::exeSuffix();
}

bool VersionUpdate::startServerCheck(CheckFn callback) {
    return startThread(QStringLiteral("menuCheckThread"), [this, callback] { callback(getServerVersion()); });
}

bool VersionUpdate::startUpdate(ProgressFn progress, ResultFn result) {
    return startThread(QStringLiteral("versionUpdateThread"),
                       [this, progress, result] { versionUpdateThread(progress, result); });
}

void VersionUpdate::versionUpdateThread(const ProgressFn& progress, const ResultFn& result) {
    const DownloadResult got = downloadUpdateFile(update_url, progress);
    // checkFileAndUnZip returns true only for an archive that was unpacked, so a bare program
    // falls into this branch.
    if (got.ok && !checkFileAndUnZip(got.path)) {
        // A bare program becomes executable only now that its signature held.
        QFile file(got.path);
        if (!got.path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    if (result)
        result(got.ok);
}

namespace {
// Moves src over dst, merging folders; files are replaced by rename, so a
// running program keeps its old file until it ends.
bool moveInto(const QString& src, const QString& dst) {
    const QFileInfo from(src);
    if (from.isDir() && !from.isSymLink()) {
        const QFileInfo to(dst);
        // A file or link standing where a folder must go is removed first, so that mkpath can
        // create the folder.
        if (to.exists() && (!to.isDir() || to.isSymLink()))
            QFile::remove(dst);
        if (!QDir().mkpath(dst))
            return false;
        const QStringList entries =
            QDir(src).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QString& e : entries)
            if (!moveInto(src + QLatin1Char('/') + e, dst + QLatin1Char('/') + e))
                return false;
        return true;
    }
    if (QFileInfo(dst).isDir() && !QFileInfo(dst).isSymLink())
        return false;
    // Never over a device or pipe that stands (or is linked) at the name.
    return safe_write::renameInto(src, dst);
}
} // namespace

bool VersionUpdate::unpackOnce(const QString& archive, const QString& out_dir, QString* exe_path) {
    // Staging inside out_dir keeps the moves within that folder's file system, and QTemporaryDir
    // removes whatever is left when it goes out of scope.
    QTemporaryDir staging(out_dir + QStringLiteral("/.lmq_unpack_XXXXXX"));
    if (!staging.isValid())
        return false;
    const UnpackResult un = Fun::unpackZip(archive, staging.path());
    // The program's path is mapped from staging to its final place even when unpacking fails, so
    // the caller can stop a running copy. For example, staging "/o/.lmq_unpack_abcdef" plus
    // "/tool/app" gives "/o/tool/app".
    if (!un.exe_path.isEmpty())
        *exe_path = out_dir + un.exe_path.mid(staging.path().size());
    if (!un.ok)
        return false;
    const QStringList entries =
        QDir(staging.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (!moveInto(staging.path() + QLatin1Char('/') + e, out_dir + QLatin1Char('/') + e))
            return false;
    return true;
}

bool VersionUpdate::checkFileAndUnZip(const QString& path) {
    if (!path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return false;
    // In mode 1, where setDeleteSelf removes only the program file, the archive unpacks into the
    // working folder; in any other mode it unpacks into the parent folder.
    const QString out = Fun::checkSelfMode() == 1
                            ? QDir::currentPath()
                            : QFileInfo(QDir::currentPath() + QStringLiteral("/..")).absoluteFilePath();
    const QString out_dir = QDir::cleanPath(out);
    // Up to 30 attempts are made, 100 ms apart, which is roughly three seconds. Each retry follows
    // a call to platform::killByExecutable on the unpacked program's path.
    for (int attempt = 0; attempt < 30 && !abort_flag; ++attempt) {
        QString exe;
        if (unpackOnce(path, out_dir, &exe)) {
            QFile::remove(path);
            // From here on, update_name is the unpacked program rather than the archive, and
            // setRunUpdate and deleteDir then use it.
            update_name = exe;
            markStartable(exe);
            return true;
        }
        // Not an archive, or no program in it: trying again changes nothing.
        if (exe.isEmpty())
            return false;
        platform::killByExecutable(exe);
        Fun::delayMs(100);
    }
    return false;
}

void VersionUpdate::markStartable(const QString& path) {
    QMutexLocker lock(&mutex);
    // Absolute paths make relative and absolute spellings of one file match. The mutex guards the
    // set, which worker threads fill and callers read.
    startable.insert(QFileInfo(path).absoluteFilePath());
}

bool VersionUpdate::isStartable(const QString& path) const {
    QMutexLocker lock(&mutex);
    return startable.contains(QFileInfo(path).absoluteFilePath());
}

bool VersionUpdate::setRunUpdate() {
    const QFileInfo info(update_name);
    const QString path = info.absoluteFilePath();
    // Both checks are needed: the path must have been recorded in this run, and it must still be a
    // regular file.
    if (!isStartable(path) || !info.isFile()) {
        qInfo().noquote() << "update program refused:" << path;
        return false;
    }
    const QString dir = info.absolutePath();
    if (!QDir::setCurrent(dir))
        return false;
    // The new version starts with the user's settings when its folder has
    // none of its own.
    if (gol.face_cfg && !QFileInfo::exists(gol.face_cfg->fileName()))
        gol.face_cfg->saveConfg();
    return QProcess::startDetached(path, {}, dir);
}

bool VersionUpdate::setDeleteSelf() {
    // Any other mode removes nothing and returns false.
    switch (Fun::checkSelfMode()) {
    case 1:
        return deleteFile(QCoreApplication::applicationFilePath());
    case 2:
        return deleteDir(platform::executableDir());
    default:
        return false;
    }
}

bool VersionUpdate::deleteFile(const QString& path) {
    // Passing this process's id lets the removal script wait until this process has ended before
    // it deletes anything.
    return update_removal::startRemoval(::getpid(), path, false);
}

bool VersionUpdate::deleteDir(const QString& dir) {
    QString why;
    // The folder is kept, and the reason logged, when it fails mayRemoveDir's checks against
    // update_name.
    if (!update_removal::mayRemoveDir(dir, update_name, &why)) {
        qInfo().noquote() << "old version kept in" << dir << "-" << why;
        return false;
    }
    return update_removal::startRemoval(::getpid(), dir, true);
}

#pragma once
#include "update/update_rules.h"
#include "update/update_settings.h"
#include "version/version.h"

#include <QMutex>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;

struct DownloadResult {
    bool ok = false;
    QString path; // the file's path, also when the download failed
};

// The self-update: asks the server for the newest version, downloads a
// signed release, unpacks it, starts it and arranges the removal of the old
// copy. The network work runs on its own threads; every one ends when the
// object is destroyed (abort() ends them early).
class VersionUpdate {
public:
    using ProgressFn = std::function<void(qint64 total, qint64 so_far)>;
    using NameFn = std::function<void(const QString&)>;
    using ResultFn = std::function<void(bool)>;
    using CheckFn = std::function<void(const ServerVersion&)>;

    explicit VersionUpdate(UpdateSettings settings = UpdateSettings::load());
    ~VersionUpdate();

    QString update_url;
    QString update_name;

    // Blocking: only on a worker thread.
    ServerVersion getServerVersion();
    // Blocking: fetches the signature, then the file into a temporary file
    // beside its final name; renamed only when the size and the signature
    // hold. progress gets at most 30 calls a second, always the last.
    DownloadResult downloadUpdateFile(const QString& address, const ProgressFn& progress = {},
                                      const QString& target_dir = QString());

    // Start-up check: callback gets the new version's name when the server
    // has a newer one.
    bool startUpdateCheck(NameFn callback);
    void updateCheckThread(const NameFn& callback);
    bool startUpdate(ProgressFn progress, ResultFn result);
    void versionUpdateThread(const ProgressFn& progress, const ResultFn& result);
    // The on-demand check: callback gets whatever the server answered.
    bool startServerCheck(CheckFn callback);
    // Runs fn on a named worker thread owned by this object.
    bool startThread(const QString& name, std::function<void()> fn);

    bool checkFileAndUnZip(const QString& path);
    // Starts update_name in its folder, which becomes the working folder.
    // Refused (false) unless it is the verified download or the program
    // unpacked from it in this run.
    bool setRunUpdate();
    bool setDeleteSelf();
    bool deleteFile(const QString& path);
    bool deleteDir(const QString& dir);

    bool isStartable(const QString& path) const;
    // Ends the running download (the partial file goes).
    void cancelDownload() { cancel_flag = true; }
    // Ends every flow; threads are joined by the destructor.
    void abort() { abort_flag = true; }
    const UpdateSettings& settings() const { return cfg; }
    const Version& versionInfo() const { return version_info; }

private:
    void markStartable(const QString& path);
    bool unpackOnce(const QString& archive, const QString& out_dir, QString* exe_path);

    UpdateSettings cfg;
    Version version_info;
    std::atomic_bool abort_flag{false};
    std::atomic_bool cancel_flag{false};
    mutable QMutex mutex;
    QSet<QString> startable;
    std::vector<std::unique_ptr<QThread>> threads;
};

/*
 * Schedules deletion of an old installation after the running process exits, and decides whether a
 * folder may be deleted at all. startRemoval writes a shell script to the temp folder and starts
 * it detached with the process id, the absolute target and its kind. The script waits for that
 * process, removes the target and then removes itself. mayRemoveDir is the guard to call before
 * asking for a folder's removal.
 */
#include "update/update_removal.h"

#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryFile>

namespace update_removal {

QString scriptText() {
    // The script polls up to 200 times at 0.1 s, about 20 s; if the process is still alive then,
    // the target is left in place.
    return QStringLiteral("#!/bin/sh\n"
                          "# Removes the old copy of the tool once its process has ended.\n"
                          "pid=$1\n"
                          "target=$2\n"
                          "kind=$3\n"
                          "i=0\n"
                          "while kill -0 \"$pid\" 2>/dev/null && [ \"$i\" -lt 200 ]; do\n"
                          "    sleep 0.1\n"
                          "    i=$((i + 1))\n"
                          "done\n"
                          "if ! kill -0 \"$pid\" 2>/dev/null; then\n"
                          "    if [ \"$kind\" = dir ]; then\n"
                          "        rm -rf -- \"$target\"\n"
                          "    else\n"
                          "        rm -f -- \"$target\"\n"
                          "    fi\n"
                          "fi\n"
                          "rm -f -- \"$0\"\n");
}

bool startRemoval(qint64 pid, const QString& target, bool is_dir) {
    // pid 0 and 1 are refused, along with an empty target.
    if (pid <= 1 || target.isEmpty())
        return false;
    QTemporaryFile script(QDir::tempPath() + QStringLiteral("/lmq_remove_XXXXXX.sh"));
    // The file must outlive this object because the detached shell runs it after this returns; the
    // script deletes itself.
    script.setAutoRemove(false);
    if (!script.open())
        return false;
    const QByteArray text = scriptText().toUtf8();
    const bool written = script.write(text) == text.size() && script.flush();
    // Read, write and execute permission for the owner only.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    script.close();
    // Made absolute because the shell runs with the root folder as its working folder.
    const QString abs = QFileInfo(target).absoluteFilePath();
    if (!written || !QProcess::startDetached(QStringLiteral("/bin/sh"),
                                             {script.fileName(), QString::number(pid), abs,
                                              is_dir ? QStringLiteral("dir") : QStringLiteral("file")},
                                             QDir::rootPath())) {
        // On a write or start failure the leftover script is deleted here instead.
        QFile::remove(script.fileName());
        return false;
    }
    return true;
}

namespace {
bool sameOrInside(const QString& inner, const QString& outer) {
    // The added slash keeps /opt/ab from counting as inside /opt/a.
    return inner == outer || inner.startsWith(outer + QLatin1Char('/'));
}
} // namespace

bool mayRemoveDir(const QString& dir, const QString& new_program, QString* reason) {
    // canonicalFilePath resolves symbolic links and is empty for a path that does not exist, so
    // the checks compare real locations.
    const QString canon = QFileInfo(dir).canonicalFilePath();
    auto refuse = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (canon.isEmpty() || !QFileInfo(canon).isDir())
        return refuse(QStringLiteral("not a folder"));
    if (!QDir(canon).exists(QLatin1String(platform::kInstallMarker)))
        return refuse(QStringLiteral("no installation marker"));
    // Refuses both the system root and the root of the mount holding the folder.
    if (canon == QDir::rootPath() || canon == QStorageInfo(canon).rootPath())
        return refuse(QStringLiteral("a root folder"));
    if (canon == QFileInfo(QDir::homePath()).canonicalFilePath())
        return refuse(QStringLiteral("the home folder"));
    const QString cwd = QFileInfo(QDir::currentPath()).canonicalFilePath();
    if (sameOrInside(cwd, canon))
        return refuse(QStringLiteral("the working folder"));
    const QString program = QFileInfo(new_program).canonicalFilePath();
    // An empty program path, e.g. one that does not exist, skips this check.
    if (!program.isEmpty() && sameOrInside(program, canon))
        return refuse(QStringLiteral("it holds the new version"));
    return true;
}

} // namespace update_removal

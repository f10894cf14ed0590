/*
 * Implements the platform functions for Linux through /proc, POSIX calls and freedesktop tools
 * started as processes: xdg-open, xdg-mime and dbus-send. Listing processes reads /proc/<pid>/stat
 * and the exe link of entries the current user owns, and both kill functions build on that
 * reading. Opening and showing files starts detached or application-owned processes, so callers
 * are not held up. Quit signals reach the event loop through a socket pair: the handler writes the
 * signal number, and a notifier on the other end reads it and calls the callback on the context's
 * thread.
 */
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString exeSuffix() {
    return QString();
}

bool looksLikeProgramName(const QString& name) {
    // exeSuffix is empty here, so the name is taken as a path that must be an executable regular
    // file; a relative name is resolved against the current folder.
    const QString suffix = exeSuffix();
    if (!suffix.isEmpty())
        return name.endsWith(suffix, Qt::CaseInsensitive);
    QFileInfo info(name);
    return info.isFile() && info.isExecutable();
}

bool openWithDefaultApp(const QString& path) {
    if (!QFileInfo::exists(path))
        return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

OpenerProblem openerProblem(const QString& mime_type) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return OpenerProblem::NoOpener;
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return OpenerProblem::None; // cannot tell: let the opener try
    QProcess p;
    p.start(query, {QStringLiteral("query"), QStringLiteral("default"), mime_type});
    // A query that hangs past three seconds is killed and reported as no problem, so the opener
    // still gets its try.
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return OpenerProblem::None;
    }
    // xdg-mime prints the default handler for the type; empty output means none is set up.
    return p.readAllStandardOutput().trimmed().isEmpty() ? OpenerProblem::NoHandler : OpenerProblem::None;
}

bool openUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    // Strict parsing, the https scheme and a non-empty host are all required before anything
    // reaches xdg-open.
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") || parsed.host().isEmpty())
        return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {parsed.toString(QUrl::FullyEncoded)});
}

namespace {
// Asks the file manager service to show the file; when it does not answer
// well, opens the folder. Runs on the application's thread, whose event loop
// delivers the answer; the caller never waits for it.
void askFileManager(const QString& abs_path) {
    const QString folder = QFileInfo(abs_path).absolutePath();
    // Parented to the application object, the process outlives this call; whichever handler ends
    // it calls deleteLater.
    auto* proc = new QProcess(QCoreApplication::instance());
    QObject::connect(proc, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), proc,
                     [proc, folder](int code, QProcess::ExitStatus status) {
                         // A crash or a non-zero exit of dbus-send opens the folder instead.
                         if (status != QProcess::NormalExit || code != 0)
                             openWithDefaultApp(folder);
                         proc->deleteLater();
                     });
    QObject::connect(proc, &QProcess::errorOccurred, proc, [proc, folder](QProcess::ProcessError error) {
        // Only a failure to start is handled here, since then finished never comes; a crash
        // reaches the finished handler.
        if (error != QProcess::FailedToStart)
            return;
        openWithDefaultApp(folder);
        proc->deleteLater();
    });
    // The URI is percent-encoded: names with blanks or non-ASCII letters
    // are common for the delivered files.
    const QString uri = QUrl::fromLocalFile(abs_path).toString(QUrl::FullyEncoded);
    proc->start(QStringLiteral("dbus-send"),
                {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                 QStringLiteral("--reply-timeout=5000"),
                 QStringLiteral("--dest=org.freedesktop.FileManager1"),
                 QStringLiteral("/org/freedesktop/FileManager1"),
                 QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                 QStringLiteral("array:string:") + uri, QStringLiteral("string:")});
}
} // namespace

bool showInFileManager(const QString& path) {
    QFileInfo info(path);
    if (!info.exists())
        return false;
    const QString abs_path = info.absoluteFilePath();
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object no event loop can deliver the answer, so the folder is opened
    // directly and that result returned.
    if (!app)
        return openWithDefaultApp(info.absolutePath());
    // From another thread the request is queued to the application's thread, whose event loop
    // delivers the process signals.
    if (QThread::currentThread() == app->thread())
        askFileManager(abs_path);
    else
        QMetaObject::invokeMethod(
            app, [abs_path] { askFileManager(abs_path); }, Qt::QueuedConnection);
    // True means only that the file exists and the request was made; the file manager's outcome is
    // not reported.
    return true;
}

bool runHidden(const QString& program, const QStringList& args, int timeout_ms) {
    if (program.isEmpty())
        return false;
    QProcess proc;
    // ForwardedChannels sends the child's output to this process's own stdout and stderr.
    proc.setProcessChannelMode(QProcess::ForwardedChannels);
    proc.start(program, args);
    if (!proc.waitForStarted(5000))
        return false;
    if (!proc.waitForFinished(timeout_ms)) {
        proc.kill();
        proc.waitForFinished(1000);
        return false;
    }
    // Any normal exit counts, whatever the exit code: a program ending with code 3 still yields
    // true.
    return proc.exitStatus() == QProcess::NormalExit;
}

namespace {
bool readProcess(const QString& pid_dir, uid_t uid, ProcessInfo* info) {
    struct stat st;
    // The /proc/<pid> folder belongs to the process's user, so only the current user's processes
    // pass.
    if (::stat(QFile::encodeName(pid_dir).constData(), &st) != 0 || st.st_uid != uid)
        return false;
    QFile stat_file(pid_dir + QStringLiteral("/stat"));
    if (!stat_file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat_file.readAll();
    // pid (comm) state ppid ...; comm may hold blanks and parentheses.
    const int open = line.indexOf('(');
    // The last ')' ends comm even when the name holds parentheses. For "812 (my (app)) S 1 ..."
    // the text after ") " splits into [S, 1, ...], so ppid is 1 and pid is 812.
    const int close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() < 2)
        return false;
    info->pid = line.left(open).trimmed().toLongLong();
    info->ppid = rest.at(1).toLongLong();
    // comm is cut at 15 characters; the executable link has the full name.
    const QString exe = QFile::symLinkTarget(pid_dir + QStringLiteral("/exe"));
    // When the exe link cannot be read, the name falls back to comm between the parentheses.
    info->image_name = exe.isEmpty() ? QString::fromLocal8Bit(line.mid(open + 1, close - open - 1))
                                     : QFileInfo(exe).fileName();
    return true;
}
} // namespace

QVector<ProcessInfo> listUserProcesses() {
    QVector<ProcessInfo> list;
    const uid_t uid = ::getuid();
    const qint64 self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        ProcessInfo info;
        if (readProcess(QStringLiteral("/proc/") + entry, uid, &info))
            list.append(info);
    }
    return list;
}

int killByImageName(const QString& image_name) {
    if (image_name.isEmpty())
        return 0;
    const QVector<ProcessInfo> procs = listUserProcesses();
    // A parent-to-children map from one snapshot lets each match's descendants be found without
    // reading /proc again.
    QHash<qint64, QVector<qint64>> children;
    for (const ProcessInfo& p : procs)
        children[p.ppid].append(p.pid);
    const qint64 self = ::getpid();
    int count = 0;
    for (const ProcessInfo& p : procs) {
        if (p.image_name != image_name)
            continue;
        // Depth-first walk; pid 1 and below and the tool itself are skipped together with their
        // subtrees, and only successful kills are counted.
        QVector<qint64> todo{p.pid};
        while (!todo.isEmpty()) {
            const qint64 pid = todo.takeLast();
            if (pid == self || pid <= 1)
                continue;
            todo += children.value(pid);
            if (::kill(static_cast<pid_t>(pid), SIGKILL) == 0)
                ++count;
        }
    }
    return count;
}

int killByExecutable(const QString& path) {
    // canonicalFilePath resolves symlinks and is empty for a missing file, which kills nothing.
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return 0;
    const qint64 self = ::getpid();
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == self || pid <= 1)
            continue;
        ProcessInfo info;
        if (!readProcess(QStringLiteral("/proc/") + entry, ::getuid(), &info))
            continue;
        // The exe link must equal the canonical path exactly; children are not walked here.
        if (QFile::symLinkTarget(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")) != target)
            continue;
        if (::kill(static_cast<pid_t>(pid), SIGKILL) == 0)
            ++count;
    }
    return count;
}

QString documentsDir() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents location is used only when it exists as a folder.
    if (!docs.isEmpty() && QFileInfo(docs).isDir())
        return QFileInfo(docs).absoluteFilePath();
    return QDir::homePath();
}

QString executableDir() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists, the folder comes from the /proc/self/exe link.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

bool checkPrivateDir(const QString& d, QString* error) {
    struct stat st {};
    QString why;
    // lstat does not follow links, so a symlink fails the directory test; checks stop at the first
    // failure and error is cleared on success.
    if (::lstat(QFile::encodeName(d).constData(), &st) != 0)
        why = QStringLiteral("%1 does not exist").arg(d);
    else if (!S_ISDIR(st.st_mode))
        why = QStringLiteral("%1 is not a directory").arg(d);
    else if (st.st_uid != ::getuid())
        why = QStringLiteral("%1 belongs to another user").arg(d);
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        why = QStringLiteral("%1 is writable by group or others").arg(d);
    if (error)
        *error = why;
    return why.isEmpty();
}

bool preparePrivateDir(const QString& d, QString* error) {
    const QByteArray path = QFile::encodeName(d);
    // ENOENT means a parent is missing: parents are made and the folder tried again; any other
    // failure, such as an existing folder, goes straight to the check.
    if (::mkdir(path.constData(), 0700) != 0 && errno == ENOENT) {
        // Only the parents get the default mode; the folder itself is private.
        QDir().mkpath(QFileInfo(d).absolutePath());
        ::mkdir(path.constData(), 0700);
    }
    return checkPrivateDir(d, error);
}

namespace {

// The handler may only do what is async-signal-safe: it writes the signal's
// number into one end of a socket pair, and a notifier on the other end
// hands it to the event loop.
int quit_pipe[2] = {-1, -1};

void quitSignalHandler(int sig) {
    // errno is saved and restored so the interrupted code never sees the write's errno.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(quit_pipe[0], &b, 1);
    errno = saved;
}

} // namespace

bool onQuitRequest(QObject* context, std::function<void(int request)> on_quit) {
    // A second call fails because the pair is already open; SOCK_CLOEXEC keeps it out of started
    // programs.
    if (quit_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, quit_pipe) != 0)
        return false;
    auto* notifier = new QSocketNotifier(quit_pipe[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [on_quit = std::move(on_quit)] {
        unsigned char b = 0;
        // One byte per activation, carrying the signal number handed to on_quit.
        if (::read(quit_pipe[1], &b, 1) == 1 && on_quit)
            on_quit(b);
    });
    struct sigaction sa {};
    sa.sa_handler = quitSignalHandler;
    sigemptyset(&sa.sa_mask);
    // SA_RESETHAND: a second signal takes the default action.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    bool ok = true;
    // All three signals are installed even after a failure; the result is false if any failed.
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        ok = ::sigaction(sig, &sa, nullptr) == 0 && ok;
    return ok;
}

} // namespace platform

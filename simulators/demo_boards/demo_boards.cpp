/*
 * Runs each simulated board as a child process and keeps them together until a stop signal or the
 * end of any one of them. runDemoBoards blocks the stop signals and SIGCHLD so that they arrive
 * only through a signalfd, takes a per-user lock file, then spawns the line-up from demoBoards,
 * with each child's stdout and stderr on one pipe. A single poll loop waits on the signalfd and
 * all pipes, forwards complete output lines with the board's tag and reaps ended children; stopAll
 * ends the children both after the loop and when a later board fails to start.
 */
#include "demo_boards/demo_boards.h"

#include "serial_port/serial_port_ctrl.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kRfName = "RF test board (simulated)";
const char* const kRssiName = "RSSI viewer board (simulated)";
const char* const kDfuName = "DFU device (simulated)";

// Per-child state shared by spawn, forwardOutput, reap and stopAll; pid and out_fd become -1 once
// the process is reaped or the pipe reaches end of file, and the loops then skip them.
struct Child {
    DemoBoard board;
    pid_t pid = -1;
    int out_fd = -1;        // read end of its stdout + stderr
    QByteArray partial;     // output not yet ended by a line feed
    bool announced = false; // printed its first line (it is up)
};

// One demo per user: a lock in the user's private virtual port folder.
int takeInstanceLock(const QString& dir, QString* holder) {
    if (!SerialPortFind::usableVirtualPortDir(dir, true))
        return -1;
    const QByteArray path = QFile::encodeName(dir + QStringLiteral("/.demo-boards.lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    // A failed non-blocking flock is taken as the lock being held elsewhere; the pid written there
    // is read back for the message, and -2 keeps this case apart from the -1 of other failures.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char buf[32] = {};
        const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
        *holder = n > 0 ? QString::fromLatin1(buf, int(n)).trimmed() : QStringLiteral("?");
        ::close(fd);
        return -2;
    }
    // The lock lasts while fd stays open, so the caller keeps it until shutdown; truncating first
    // stops a shorter pid from leaving digits of a longer one behind it.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Looks beside this program first, then in each non-empty PATH entry in order; an empty result
// means no executable of that name was found.
QString findProgram(const QString& name, const QString& program_dir) {
    const QString beside = program_dir + QLatin1Char('/') + name;
    if (QFileInfo(beside).isExecutable())
        return beside;
    for (const QString& dir : QString::fromLocal8Bit(qgetenv("PATH")).split(QLatin1Char(':'))) {
        const QString path = dir + QLatin1Char('/') + name;
        if (!dir.isEmpty() && QFileInfo(path).isExecutable())
            return path;
    }
    return QString();
}

bool spawn(Child& child, const QString& path, const sigset_t& blocked) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    std::vector<QByteArray> args{QFile::encodeName(path)};
    for (const QString& a : child.board.args)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    // In the child, PR_SET_PDEATHSIG asks the kernel for SIGTERM should this process die; stdout
    // and stderr then both go to the pipe, whose dup2 copies lack O_CLOEXEC and so outlive execv;
    // the blocked signals are unblocked because the mask survives exec; 127 is the exit code of a
    // failed execv.
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, getppid no longer matches and the child
        // quits rather than run with no one to stop it.
        if (::getppid() != parent)
            ::_exit(1);
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent's write end is closed so that the read end reaches end of file once the child
    // closes its copies; a failed fork also drops the read end.
    if (pid < 0) {
        ::close(fds[0]);
        return false;
    }
    child.pid = pid;
    child.out_fd = fds[0];
    return true;
}

// Handles what one read returns, up to 4096 bytes, and prints only complete lines: a read of
// "ab\ncd" prints "[rf] ab" and keeps "cd" for later. Zero or an error closes the pipe and sets
// out_fd to -1; the first complete line marks the child as up.
void forwardOutput(Child& child) {
    char buf[4096];
    const ssize_t n = ::read(child.out_fd, buf, sizeof buf);
    if (n <= 0) {
        ::close(child.out_fd);
        child.out_fd = -1;
        return;
    }
    child.partial.append(buf, int(n));
    int nl;
    while ((nl = child.partial.indexOf('\n')) >= 0) {
        std::printf("[%s] %s\n", qPrintable(child.board.tag), child.partial.left(nl).constData());
        child.partial.remove(0, nl + 1);
        child.announced = true;
    }
    std::fflush(stdout);
}

// SIGTERM to every child still running, SIGKILL to those that have not
// ended 3 s later; reaps them all.
void stopAll(std::vector<Child>& children) {
    for (Child& c : children)
        if (c.pid > 0)
            ::kill(c.pid, SIGTERM);
    // One deadline for all children together, so stopping takes about 3 s at most in all, not per
    // child; each is checked every 10 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (Child& c : children) {
        while (c.pid > 0) {
            if (::waitpid(c.pid, nullptr, WNOHANG) == c.pid) {
                c.pid = -1;
            } else if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(c.pid, SIGKILL);
                ::waitpid(c.pid, nullptr, 0);
                c.pid = -1;
            } else {
                ::usleep(10000);
            }
        }
        while (c.out_fd >= 0)
            forwardOutput(c);
    }
}

// Reaps ended children; false when one that should run has gone.
bool reap(std::vector<Child>& children) {
    // Each ended child is reported on stderr with its signal number or exit code and gets pid -1,
    // so it is never waited for twice.
    bool all_alive = true;
    for (Child& c : children) {
        int status = 0;
        if (c.pid > 0 && ::waitpid(c.pid, &status, WNOHANG) == c.pid) {
            std::fprintf(stderr, "lmq-demo-boards: %s ended (%s %d)\n", qPrintable(c.board.program),
                         WIFSIGNALED(status) ? "signal" : "exit code",
                         WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
            c.pid = -1;
            all_alive = false;
        }
    }
    return all_alive;
}

} // namespace

// The RF board always has a virtual serial port and, with hid, also a HID device of the same name;
// the RSSI board has a serial port only; the DFU device exists only with hid and takes the HID
// folder through its own --dir.
std::vector<DemoBoard> demoBoards(const DemoOptions& o) {
    QStringList serial_dir, hid_dir;
    if (!o.serial_dir.isEmpty())
        serial_dir << QStringLiteral("--dir") << o.serial_dir;
    if (!o.hid_dir.isEmpty())
        hid_dir << QStringLiteral("--hid-dir") << o.hid_dir;

    std::vector<DemoBoard> boards;
    QStringList rf{QStringLiteral("--name"), QString::fromUtf8(kRfName)};
    rf << serial_dir;
    if (o.hid)
        rf << QStringLiteral("--hid") << QString::fromUtf8(kRfName) << hid_dir;
    boards.push_back({QStringLiteral("rf"), QStringLiteral("lmq-sim-rf-board"), rf});
    boards.push_back({QStringLiteral("rssi"), QStringLiteral("lmq-sim-rssi-board"),
                      QStringList{QStringLiteral("--name"), QString::fromUtf8(kRssiName)} << serial_dir});
    if (o.hid) {
        QStringList dfu{QStringLiteral("--name"), QString::fromUtf8(kDfuName)};
        if (!o.hid_dir.isEmpty())
            dfu << QStringLiteral("--dir") << o.hid_dir;
        boards.push_back({QStringLiteral("dfu"), QStringLiteral("lmq-sim-dfu-device"), dfu});
    }
    return boards;
}

int runDemoBoards(const DemoOptions& options, const QString& program_dir) {
    // SIGCHLD is blocked with the stop signals so a child's end wakes the poll through the
    // signalfd; the mask is set before any fork, and SIGPIPE is ignored so printing to a closed
    // output does not end the demo.
    sigset_t sigs;
    sigemptyset(&sigs);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD})
        sigaddset(&sigs, s);
    ::sigprocmask(SIG_BLOCK, &sigs, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    const QString lock_dir =
        options.serial_dir.isEmpty() ? SerialPortFind::virtualPortDir() : options.serial_dir;
    QString holder;
    const int lock = takeInstanceLock(lock_dir, &holder);
    if (lock == -2) {
        std::fprintf(stderr, "lmq-demo-boards: the demo boards are already running (pid %s)\n",
                     qPrintable(holder));
        return 1;
    }
    if (lock < 0) {
        std::fprintf(stderr,
                     "lmq-demo-boards: cannot use the folder %s (missing, not yours, or open to others)\n",
                     qPrintable(lock_dir));
        return 1;
    }

    std::vector<Child> children;
    for (const DemoBoard& b : demoBoards(options)) {
        Child c;
        c.board = b;
        const QString path = findProgram(b.program, program_dir);
        if (path.isEmpty() || !spawn(c, path, sigs)) {
            std::fprintf(stderr, "lmq-demo-boards: cannot start %s\n", qPrintable(b.program));
            stopAll(children);
            return 1;
        }
        children.push_back(c);
    }
    const int sfd = ::signalfd(-1, &sigs, SFD_CLOEXEC);
    bool running = true, announced = false;
    int rc = 0;
    while (running) {
        // Rebuilt each round because pipes at end of file drop out; fds[0] is always the signalfd.
        std::vector<pollfd> fds{{sfd, POLLIN, 0}};
        for (const Child& c : children)
            if (c.out_fd >= 0)
                fds.push_back({c.out_fd, POLLIN, 0});
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0 && errno != EINTR)
            break;
        for (Child& c : children)
            for (const pollfd& p : fds)
                if (p.fd == c.out_fd && c.out_fd >= 0 && (p.revents & (POLLIN | POLLHUP)))
                    forwardOutput(c);
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo si{};
            // Any stop signal ends the loop; SIGCHLD only wakes it so that reap runs at once.
            if (::read(sfd, &si, sizeof si) == sizeof si && si.ssi_signo != SIGCHLD)
                running = false;
        }
        // A child ending on its own stops the whole demo with exit code 1.
        if (!reap(children)) {
            rc = 1;
            running = false;
        }
        bool all_up = true;
        for (const Child& c : children)
            all_up = all_up && c.announced;
        // Printed once, when every child has printed at least one complete line.
        if (all_up && !announced) {
            announced = true;
            std::printf("Demo boards running: %s, %s%s. Stop with Ctrl+C.\n", kRfName, kRssiName,
                        options.hid ? ", DFU device (simulated) and the RF board over USB HID" : "");
            std::fflush(stdout);
        }
    }
    stopAll(children);
    ::close(sfd);
    ::close(lock);
    std::printf("Demo boards stopped.\n");
    return rc;
}

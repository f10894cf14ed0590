/*
 * Implements the master side of a pseudo-terminal that the tool opens as a serial port. open()
 * creates the pair, keeps its own raw slave handle and can publish the slave as a symlink guarded
 * by a flock'd owner file. Writers go through write_mutex and writeRaw, which waits up to two
 * seconds for room in a full buffer. Readers go through read_mutex and poll the master together
 * with an eventfd, so close() can end a blocked read. Bytes read past a requested size wait in
 * read_backlog for the next read. An optional responder thread reads, gathers and answers until it
 * is stopped or the port closes, and close() stops it before dropping the handles.
 */
#include "serial_common/pty_device.h"

#include "serial_port/serial_port_ctrl.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Time left to the deadline in whole ms, clamped to 0. A passed deadline then makes poll return at
// once, where a negative timeout would wait without end.
int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A publish name becomes one entry of the virtual port folder, nothing else.
bool validPublishName(const QString& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// Marks the handle -1 after closing, so a second closeHandles does not close it again.
void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Holds the port's owner file locked for the life of the port; -1 when
// another live publisher has it.
int takeOwnerLock(const QString& owner_file) {
    // O_NOFOLLOW refuses an owner file that is a symlink. The non-blocking exclusive flock fails
    // while another open handle holds it, and the lock goes away when its holder exits, so the
    // file of a dead publisher can be taken over.
    const int fd =
        ::open(QFile::encodeName(owner_file).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

PtyDevice::PtyDevice() = default;

// A responder that stopped itself from its own thread is left unjoined. The stopResponder after
// close joins it here.
PtyDevice::~PtyDevice() {
    close();
    stopResponder();
}

bool PtyDevice::open(const QString& publish_name) {
    // Closing first makes open() a reopen as well: a fresh pair, usually with a new slave path.
    close();
    // An empty name means no publishing. A non-empty name must be a single folder entry.
    if (!publish_name.isEmpty() && !validPublishName(publish_name))
        return false;
    // Both I/O locks keep readers and writers off the descriptors while they are replaced.
    std::scoped_lock lock(read_mutex, write_mutex);
    master_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    // Any failing step goes through closeHandles, so no handle stays half open.
    if (master_fd < 0 || ::grantpt(master_fd) != 0 || ::unlockpt(master_fd) != 0 ||
        ::ptsname_r(master_fd, name, sizeof name) != 0) {
        closeHandles();
        return false;
    }
    // Our own slave handle keeps the line up while the tool reopens the
    // port; raw mode so that bytes pass unchanged and nothing is echoed.
    slave_fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // close() writes to this eventfd to wake a poll in waitReadable. It is non-blocking so that
    // write never waits.
    wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    termios tio{};
    if (slave_fd < 0 || wake_fd < 0 || ::tcgetattr(slave_fd, &tio) != 0) {
        closeHandles();
        return false;
    }
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_fd, TCSANOW, &tio);
    ::fcntl(master_fd, F_SETFL, ::fcntl(master_fd, F_GETFL) | O_NONBLOCK);

    // link stays empty when nothing is published, so portName falls back to the slave path.
    QString link;
    if (!publish_name.isEmpty()) {
        const QString dir = SerialPortFind::virtualPortDir();
        link = dir + "/" + publish_name;
        if (!SerialPortFind::usableVirtualPortDir(dir, true)) {
            closeHandles();
            return false;
        }
        // The lock is taken before the link is touched, so no other live publisher can own this
        // name. owner_link is set only on success, so closeHandles removes only an owner file this
        // object holds locked.
        owner_fd = takeOwnerLock(SerialPortFind::virtualPortOwnerFile(link));
        if (owner_fd >= 0)
            owner_link = link;
        const QFileInfo old(link);
        // Replace a stale link of an earlier run, never a real file nor the
        // port of a publisher that still lives.
        if (owner_fd < 0 ||
            ((old.exists() || old.isSymLink()) && (!old.isSymLink() || !QFile::remove(link)))) {
            closeHandles();
            return false;
        }
        // If this fails, closeHandles also removes the owner file and releases its lock.
        if (::symlink(name, QFile::encodeName(link).constData()) != 0) {
            closeHandles();
            return false;
        }
    }
    {
        // The paths are set under state_mutex because portName and the other getters read them
        // from other threads.
        std::lock_guard<std::mutex> state(state_mutex);
        slave_path = QString::fromLocal8Bit(name);
        link_path = link;
    }
    // Bytes left over from an earlier pair must not reach readers of the new one.
    read_backlog.clear();
    // open_flag is set last, after every handle exists, because readers and writers test it before
    // using them.
    open_flag = true;
    return true;
}

bool PtyDevice::isOpen() const {
    return open_flag;
}

void PtyDevice::close() {
    stopResponder();
    // The post happens before the locks are taken: a reader blocked in poll holds read_mutex and
    // must wake to release it. exchange lets only one of several concurrent closes post.
    if (wake_fd >= 0 && open_flag.exchange(false)) {
        const uint64_t one = 1;
        (void)!::write(wake_fd, &one, sizeof one); // ends blocked reads
    }
    std::scoped_lock lock(read_mutex, write_mutex);
    closeHandles();
}

void PtyDevice::closeHandles() {
    // open_flag drops first, so the loops in readers and writers stop at their next check.
    open_flag = false;
    closeFd(slave_fd);
    closeFd(master_fd);
    closeFd(wake_fd);
    std::lock_guard<std::mutex> state(state_mutex);
    // Only a symlink is removed, so a real file at that path is left alone.
    if (!link_path.isEmpty() && QFileInfo(link_path).isSymLink())
        QFile::remove(link_path);
    if (owner_fd >= 0) {
        // The owner file is removed while still locked, and closing its handle then releases the
        // lock.
        QFile::remove(SerialPortFind::virtualPortOwnerFile(owner_link));
        closeFd(owner_fd);
    }
    owner_link.clear();
    link_path.clear();
    slave_path.clear();
}

QString PtyDevice::slavePath() const {
    std::lock_guard<std::mutex> state(state_mutex);
    return slave_path;
}

QString PtyDevice::publishedPath() const {
    std::lock_guard<std::mutex> state(state_mutex);
    return link_path;
}

QString PtyDevice::portName() const {
    std::lock_guard<std::mutex> state(state_mutex);
    return link_path.isEmpty() ? slave_path : link_path;
}

// ---------------------------------------------------------------------------
// Writing

bool PtyDevice::writeRaw(const QByteArray& data) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
    qint64 done = 0;
    while (done < data.size()) {
        if (!open_flag || master_fd < 0)
            return false;
        // A partial write only moves done forward, and the loop sends the rest.
        const ssize_t n = ::write(master_fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN means the non-blocking master's buffer is full and falls through to the wait. Any
        // other error fails the write.
        if (n < 0 && errno != EAGAIN)
            return false;
        // The tool does not read: wait a little, but never for ever.
        if (Clock::now() >= deadline)
            return false;
        // Waits at most 20 ms for room. The loop then checks open_flag and the deadline again.
        pollfd pfd{master_fd, POLLOUT, 0};
        ::poll(&pfd, 1, 20);
    }
    return true;
}

bool PtyDevice::write(const QByteArray& data) {
    // write_mutex keeps the bytes of concurrent writers from interleaving within one call.
    std::lock_guard<std::mutex> lock(write_mutex);
    return writeRaw(data);
}

bool PtyDevice::writeParts(const QList<QByteArray>& parts, int delay_ms) {
    // Each part takes the lock on its own, so another writer may get in between parts. The delay
    // goes only between parts, never before the first.
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0 && delay_ms > 0)
            ::usleep(useconds_t(delay_ms) * 1000);
        if (!write(parts.at(i)))
            return false;
    }
    return true;
}

bool PtyDevice::writeSplit(const QByteArray& data, int pieces, int delay_ms) {
    if (pieces <= 1 || data.size() <= 1)
        return write(data);
    // Rounded-up division: 10 bytes in 3 pieces gives step 4 and parts of 4, 4 and 2. 10 bytes in
    // 6 pieces gives step 2 and only 5 parts.
    const int step = (data.size() + pieces - 1) / pieces;
    QList<QByteArray> parts;
    for (int pos = 0; pos < data.size(); pos += step)
        parts << data.mid(pos, step);
    return writeParts(parts, delay_ms);
}

QByteArray PtyDevice::injectGarbage(int count, quint32 seed) {
    QByteArray bytes;
    // A xorshift state of zero stays zero, so seed 0 is replaced by a fixed nonzero value. The
    // same seed always gives the same bytes.
    quint32 x = seed ? seed : 0x9E3779B9u;
    for (int i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes.append(char(x & 0xFF));
    }
    // Returns empty for count 0 or a failed write, so a non-empty result means the bytes were
    // sent.
    return count > 0 && write(bytes) ? bytes : QByteArray();
}

// ---------------------------------------------------------------------------
// Reading

bool PtyDevice::waitReadable(int timeout_ms) {
    if (!open_flag || master_fd < 0)
        return false;
    // The eventfd is polled next to the master so that close() ends the wait.
    pollfd pfd[2] = {{master_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    int rc;
    do {
        rc = ::poll(pfd, 2, timeout_ms);
    } while (rc < 0 && errno == EINTR);
    // open_flag is tested again after poll because a wake from close() must count as nothing to
    // read.
    return rc > 0 && open_flag && (pfd[0].revents & POLLIN);
}

QByteArray PtyDevice::takeFromMaster(int max_bytes) {
    QByteArray out;
    char chunk[4096];
    // Reads 4 KiB chunks until max_bytes is reached or a chunk comes back short. The master is
    // non-blocking, so an empty buffer gives EAGAIN at once. The result can pass max_bytes by less
    // than one chunk.
    while (open_flag && master_fd >= 0 && out.size() < max_bytes) {
        const ssize_t n = ::read(master_fd, chunk, sizeof chunk);
        if (n > 0)
            out.append(chunk, int(n));
        else if (n < 0 && errno == EINTR)
            continue;
        if (n < ssize_t(sizeof chunk))
            break; // short or EAGAIN: nothing more waiting (no read just to hear EAGAIN)
    }
    return out;
}

QByteArray PtyDevice::read(int size, int timeout_ms) {
    std::lock_guard<std::mutex> lock(read_mutex);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // Bytes held back by the previous read come first.
    QByteArray got = read_backlog;
    read_backlog.clear();
    while (got.size() < size && open_flag) {
        // Takes everything available, not just size. The surplus goes to read_backlog below.
        got.append(takeFromMaster(1 << 20));
        // waitReadable returns false on time-out, on close or on a poll error, and the call then
        // ends with what it has gathered.
        if (got.size() >= size || !waitReadable(msLeft(deadline)))
            break;
    }
    // With size 4 and 10 bytes gathered, 4 are returned and 6 are kept for the next call. A
    // negative size never enters the loop and returns only the old backlog.
    if (size >= 0 && got.size() > size) {
        read_backlog = got.mid(size);
        got.truncate(size);
    }
    return got;
}

QByteArray PtyDevice::readSome(int timeout_ms) {
    std::lock_guard<std::mutex> lock(read_mutex);
    // A non-empty backlog is returned by itself, without waiting and without reading the pty.
    QByteArray got = read_backlog;
    read_backlog.clear();
    // The poll returns at once for bytes already there, so a board waiting
    // for its next command makes no read that only says "nothing yet".
    if (got.isEmpty() && waitReadable(timeout_ms))
        got.append(takeFromMaster(1 << 20));
    return got;
}

QByteArray PtyDevice::readAvailable() {
    std::lock_guard<std::mutex> lock(read_mutex);
    QByteArray got = read_backlog;
    read_backlog.clear();
    // takeFromMaster returns at once when nothing waits, because the master is non-blocking.
    got.append(takeFromMaster(1 << 20));
    return got;
}

// ---------------------------------------------------------------------------
// Responder

void PtyDevice::startResponder(Responder responder, int idle_reset_ms) {
    // Stopping first replaces any running responder. The new thread owns its own copy of the
    // callback.
    stopResponder();
    std::lock_guard<std::mutex> lock(responder_mutex);
    responder_stop = false;
    responder_thread = std::thread([this, idle_reset_ms, responder = std::move(responder)] {
        QByteArray pending;
        QElapsedTimer since_last;
        since_last.start();
        // The loop ends on stopResponder or close. readSome's 50 ms wait bounds how long either
        // takes to be noticed.
        while (!responder_stop && open_flag) {
            const QByteArray chunk = readSome(50);
            // This runs before the new chunk is appended, so bytes after a pause start a fresh
            // buffer. With 100 ms, for example, half a command followed by 150 ms of silence is
            // dropped.
            if (idle_reset_ms > 0 && since_last.elapsed() >= idle_reset_ms)
                pending.clear();
            if (chunk.isEmpty())
                continue;
            since_last.restart();
            pending.append(chunk);
            // The responder removes what it consumed from pending. Leftover bytes wait for the
            // next chunk.
            const QByteArray reply = responder(pending);
            if (!reply.isEmpty())
                write(reply);
        }
    });
}

void PtyDevice::stopResponder() {
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(responder_mutex);
        responder_stop = true;
        // From inside the responder (a simulator that unplugs itself) the
        // thread cannot join itself; the next stop or the destructor does.
        if (responder_thread.joinable() && responder_thread.get_id() != std::this_thread::get_id())
            finished = std::move(responder_thread);
    }
    // The join happens outside responder_mutex: a responder that calls close() or stopResponder
    // takes that mutex, and joining under it would deadlock.
    if (finished.joinable())
        finished.join();
}

// ---------------------------------------------------------------------------
// Line settings, as the tool configured the slave side

namespace {

// Maps a termios speed code to bits per second. A code not in the table gives 0.
int baudOf(speed_t speed) {
    static const struct {
        speed_t code;
        int rate;
    } rates[] = {{B110, 110},       {B300, 300},       {B600, 600},        {B1200, 1200},
                 {B2400, 2400},     {B4800, 4800},     {B9600, 9600},      {B19200, 19200},
                 {B38400, 38400},   {B57600, 57600},   {B115200, 115200},  {B230400, 230400},
                 {B460800, 460800}, {B921600, 921600}, {B1000000, 1000000}};
    for (const auto& r : rates)
        if (r.code == speed)
            return r.rate;
    return 0;
}

} // namespace

PtyDevice::LineSettings PtyDevice::lineSettings() {
    LineSettings s;
    // write_mutex keeps close from dropping master_fd during the call, since close holds both I/O
    // locks.
    std::lock_guard<std::mutex> lock(write_mutex);
    termios tio{};
    // On the master side the terminal calls act on the slave's settings.
    if (!open_flag || master_fd < 0 || ::tcgetattr(master_fd, &tio) != 0)
        return s;
    s.ok = true;
    s.baud = baudOf(::cfgetospeed(&tio));
    // CSTOPB set means two stop bits, clear means one.
    s.stop_bits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    return s;
}

/*
 * Implements the HidBridge helpers: the process-wide folder choice, the binary form of a published
 * device's identity, and the socket calls both ends use. The folder override is a function-local
 * static guarded by its own mutex, so setDir and dir may run on any thread. encodeInfo writes a
 * header of little-endian integers followed by length-prefixed UTF-8 strings. decodeInfo reads
 * them back in the same order through Reader, which turns an overrun into a false result instead
 * of an out-of-range read. The socket helpers retry on EINTR and treat one SOCK_SEQPACKET datagram
 * as one message.
 */
#include "serial_port/hid_bridge.h"

#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::mutex& dirMutex() {
    static std::mutex m;
    return m;
}

QString& dirOverride() {
    static QString d;
    return d;
}

void putU16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian<quint16>(v, b);
    out.append(b, 2);
}

void putU32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian<quint32>(v, b);
    out.append(b, 4);
}

void putText(QByteArray& out, const QString& text) {
    // The length prefix is one byte, so text is cut to 255 UTF-8 bytes; a 300-byte product name is
    // sent as a prefix of 255 followed by its first 255 bytes.
    const QByteArray utf8 = text.toUtf8().left(255);
    out.append(char(utf8.size()));
    out.append(utf8);
}

// Reads fields in order; any read past the end makes ok false.
struct Reader {
    const QByteArray& data;
    int at = 0;
    bool ok = true;
    // Once ok is false it stays false, so every later field reads as 0 or empty and the caller
    // only checks ok at the end.
    bool need(int n) {
        ok = ok && at + n <= data.size();
        return ok;
    }
    quint32 u8() { return need(1) ? quint8(data[at++]) : 0; }
    quint32 u16() {
        if (!need(2))
            return 0;
        at += 2;
        // at is advanced first, so the value is taken from the two bytes just passed.
        return qFromLittleEndian<quint16>(data.constData() + at - 2);
    }
    quint32 u32() {
        if (!need(4))
            return 0;
        at += 4;
        return qFromLittleEndian<quint32>(data.constData() + at - 4);
    }
    QString text() {
        // If the length byte itself is missing, ok is already false and need(0) fails too, giving
        // an empty string.
        const int n = int(u8());
        if (!need(n))
            return QString();
        at += n;
        return QString::fromUtf8(data.constData() + at - n, n);
    }
};

bool fillAddress(const QString& path, sockaddr_un* addr) {
    const QByteArray encoded = QFile::encodeName(path);
    // Empty paths and paths with no room left for the terminating NUL are rejected; the address is
    // zeroed before the copy, so sun_path always ends in NUL.
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof addr->sun_path)
        return false;
    *addr = {};
    addr->sun_family = AF_UNIX;
    memcpy(addr->sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

} // namespace

namespace HidBridge {

QString defaultDir() {
    return QStringLiteral("/tmp/lmq472x-hid-%1").arg(::getuid());
}

void setDir(const QString& d) {
    std::lock_guard<std::mutex> lock(dirMutex());
    dirOverride() = d;
}

QString dir() {
    std::lock_guard<std::mutex> lock(dirMutex());
    return dirOverride().isEmpty() ? defaultDir() : dirOverride();
}

bool checkDir(const QString& d, QString* error) {
    return platform::checkPrivateDir(d, error);
}

bool prepareDir(const QString& d, QString* error) {
    return platform::preparePrivateDir(d, error);
}

bool validName(const QString& d, const QString& name) {
    sockaddr_un addr;
    // A name must be one folder entry without '#', which separates the socket path from the
    // generation in device paths, and without NUL; the whole path must also fit a socket address.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('#')) && !name.contains(QChar(0)) &&
           fillAddress(d + QLatin1Char('/') + name, &addr);
}

QByteArray encodeInfo(const DeviceState& s) {
    QByteArray out;
    out.append(char(s.present ? 1 : 0));
    putU32(out, s.generation);
    putU16(out, s.info.vendor_id);
    putU16(out, s.info.product_id);
    // interface_number is signed; casting through qint16 sends -1 as 0xFFFF, and decodeInfo turns
    // it back into -1.
    putU16(out, quint16(qint16(s.info.interface_number)));
    putU16(out, s.info.release_number);
    putU16(out, s.info.usage_page);
    putU16(out, s.info.usage);
    // Only the low 16 bits of report_length are sent.
    putU16(out, quint16(s.report_length));
    putText(out, s.info.manufacturer);
    putText(out, s.info.product);
    putText(out, s.info.serial_number);
    putText(out, s.info.location);
    return out;
}

bool decodeInfo(const QByteArray& message, DeviceState* s) {
    Reader r{message};
    s->present = r.u8() != 0;
    s->generation = r.u32();
    s->info.vendor_id = quint16(r.u16());
    s->info.product_id = quint16(r.u16());
    s->info.interface_number = qint16(quint16(r.u16()));
    s->info.release_number = quint16(r.u16());
    s->info.usage_page = quint16(r.u16());
    s->info.usage = quint16(r.u16());
    s->report_length = int(r.u16());
    s->info.manufacturer = r.text();
    s->info.product = r.text();
    s->info.serial_number = r.text();
    // Publishers from before locations existed end here.
    s->info.location = r.at < message.size() ? r.text() : QString();
    // Valid only when every field was read and the report length lies from 2 to 1024 (MAX_MESSAGE
    // - 1); a length of 64 passes, 0 or 1025 fails.
    return r.ok && s->report_length >= 2 && s->report_length < MAX_MESSAGE;
}

long peerUid(int fd) {
    // SO_PEERCRED gives the peer's credentials on a connected Unix socket; -1 on failure never
    // equals a real uid, so callers comparing uids reject it.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return -1;
    return long(cred.uid);
}

bool sendMessage(int fd, char type, const QByteArray& payload) {
    QByteArray message(1, type);
    message.append(payload);
    ssize_t n;
    do {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; success needs
        // the whole message to go out as one datagram.
        n = ::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n == message.size();
}

bool receiveMessage(int fd, int timeout_ms, QByteArray* message) {
    message->clear();
    pollfd pfd{fd, POLLIN, 0};
    int rc;
    do {
        // A timeout of 0 polls once without waiting; a negative one waits without limit.
        rc = ::poll(&pfd, 1, timeout_ms);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return false;
    if (rc == 0)
        return true;
    char buf[MAX_MESSAGE + 1];
    ssize_t n;
    do {
        // MSG_DONTWAIT keeps recv from blocking if the readiness poll reported does not yield a
        // datagram; EAGAIN is then treated like a time-out with an empty message, while n == 0 is
        // the peer closing.
        n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EAGAIN)
        return true;
    if (n <= 0)
        return false;
    *message = QByteArray(buf, int(n));
    return true;
}

int connectSocket(const QString& path) {
    sockaddr_un addr;
    if (!fillAddress(path, &addr))
        return -1;
    // SEQPACKET keeps message boundaries, NONBLOCK keeps connect from waiting, and CLOEXEC keeps
    // the descriptor out of child processes.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // A Unix socket connects at once or not at all (EAGAIN: backlog full).
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        peerUid(fd) != long(::getuid())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace HidBridge

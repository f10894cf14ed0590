/*
 * Serves one simulated HID device to other processes over a Unix sequenced-packet socket. publish
 * clears a stale socket, listens and starts a serving thread; stop wakes that thread through an
 * eventfd and joins it. The serving thread polls the listener, the eventfd and every connection,
 * accepts peers of the same user and answers info, open and write messages by calling the device's
 * host methods. Each successful open starts a pump thread that forwards input reports from
 * hostRead until the session ends, then shuts the socket down so the host sees the device gone.
 * Connections live only in the serving thread's list, and closing a session on the device is what
 * lets its pump finish before it is joined.
 */
#include "hid_common/hid_bridge_publisher.h"

#include "serial_port/hid_bridge.h"

#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads wait this long between looks at the session's end.
constexpr int kPumpSliceMs = 50;

// The socket left by a publisher that died: a socket of ours that nobody
// accepts on any more.
bool removeStaleSocket(const QString& path, QString* why) {
    struct stat st {};
    const QByteArray encoded = QFile::encodeName(path);
    // lstat judges a symbolic link at the path as itself; a missing path needs no removal and
    // counts as success.
    if (::lstat(encoded.constData(), &st) != 0)
        return true;
    // Only a socket owned by the current user is ever removed; anything else is left alone and
    // reported in why.
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) {
        *why = QStringLiteral("%1 exists and is not a socket of this user").arg(path);
        return false;
    }
    // A successful connect means a live publisher still accepts there, so the name is taken.
    const int fd = HidBridge::connectSocket(path);
    if (fd >= 0) {
        ::close(fd);
        *why = QStringLiteral("%1 is published by a running simulator").arg(path);
        return false;
    }
    ::unlink(encoded.constData());
    return true;
}

int listenOn(const QString& path, QString* why) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    memcpy(addr.sun_path, encoded.constData(), size_t(encoded.size()));
    // SOCK_SEQPACKET keeps message boundaries, so each command or report arrives as one message.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    // Permissions narrow to 0600 after bind and before listen; any failing step closes the
    // descriptor and returns -1 with errno's text in why.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(encoded.constData(), 0600) != 0 || ::listen(fd, 16) != 0) {
        *why = QStringLiteral("cannot listen on %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

HidBridgePublisher::HidBridgePublisher(std::shared_ptr<SimHidDevice> device) : device(std::move(device)) {}

HidBridgePublisher::~HidBridgePublisher() {
    stop();
}

void HidBridgePublisher::setEventHandler(std::function<void(const QString&)> h) {
    std::lock_guard<std::mutex> lock(handler_mutex);
    handler = std::move(h);
}

void HidBridgePublisher::event(const QString& what) {
    std::lock_guard<std::mutex> lock(handler_mutex);
    if (handler)
        handler(what);
}

bool HidBridgePublisher::publish(const QString& name, const QString& dir_, QString* error) {
    // Publishing again first tears down the previous publication.
    stop();
    const QString dir = dir_.isEmpty() ? HidBridge::dir() : dir_;
    QString why;
    // An invalid name skips every later step but still reaches the failure path with why set.
    if (!HidBridge::validName(dir, name))
        why = QStringLiteral("invalid publish name \"%1\"").arg(name);
    const QString path = dir + QLatin1Char('/') + name;
    if (why.isEmpty() && HidBridge::prepareDir(dir, &why) && removeStaleSocket(path, &why))
        listen_fd = listenOn(path, &why);
    // The eventfd is made only after listening succeeded; stop writes to it to wake the poll.
    wake_fd = listen_fd >= 0 ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    if (listen_fd < 0 || wake_fd < 0) {
        // The socket file just bound is unlinked again, so a failed publish leaves no dead socket.
        if (listen_fd >= 0) {
            ::close(listen_fd);
            ::unlink(QFile::encodeName(path).constData());
        }
        listen_fd = -1;
        if (error)
            *error = why;
        return false;
    }
    socket_path = path;
    // stopping must be reset here because an earlier stop left it true.
    stopping = false;
    server = std::thread([this] { serve(); });
    return true;
}

void HidBridgePublisher::stop() {
    // Returns at once when no serving thread runs, as on a second call or one before publish.
    if (!server.joinable())
        return;
    stopping = true;
    const uint64_t one = 1;
    (void)!::write(wake_fd, &one, sizeof one);
    // The serving thread closes the listener and connections itself; only the eventfd is closed
    // here, after the join.
    server.join();
    ::close(wake_fd);
    wake_fd = -1;
}

void HidBridgePublisher::serve() {
    while (!stopping) {
        // The poll set is rebuilt each turn because connections come and go: index 0 is the
        // listener, 1 the eventfd, and from 2 on the connections in list order.
        std::vector<pollfd> fds{{listen_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        for (const Connection& c : connections)
            fds.push_back({c.fd, POLLIN, 0});
        // An interrupted poll just loops; any other poll error ends serving and runs the cleanup
        // below.
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            accept();
        auto it = connections.begin();
        // it walks the list in step with fds from index 2; a connection accepted this turn sits
        // past the end of fds and is first polled next turn.
        for (size_t i = 2; i < fds.size(); ++i) {
            Connection& c = *it;
            bool keep = true;
            if (fds[i].revents) {
                QByteArray message;
                // Any revents, hang-up or error included, leads to a receive; a failed receive or
                // a message handle rejects ends the connection.
                keep = HidBridge::receiveMessage(c.fd, 0, &message) && handle(c, message);
            }
            if (keep) {
                ++it;
            } else {
                // endConnection closes the session and joins its pump before erase destroys the
                // Connection and its thread object.
                endConnection(c);
                it = connections.erase(it);
            }
        }
    }
    for (Connection& c : connections)
        endConnection(c);
    connections.clear();
    ::close(listen_fd);
    listen_fd = -1;
    ::unlink(QFile::encodeName(socket_path).constData());
}

void HidBridgePublisher::accept() {
    const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // Only the same user's processes may drive the device.
    if (HidBridge::peerUid(fd) != long(::getuid())) {
        ::close(fd);
        return;
    }
    // A host that stops reading must not stall the device for ever.
    timeval limit{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // A new connection has no session until an open message succeeds.
    connections.push_back({fd, 0, {}});
}

bool HidBridgePublisher::handle(Connection& c, const QByteArray& message) {
    // Empty messages are ignored but keep the connection.
    if (message.isEmpty())
        return true;
    switch (message[0]) {
    case HidBridge::MSG_INFO: {
        HidBridge::DeviceState state;
        state.info = device->info();
        int generation = 0;
        state.present = device->presence(&generation);
        state.generation = quint32(generation);
        state.report_length = device->reportLength();
        // The generation sent here is what a later open must quote back.
        return HidBridge::sendMessage(c.fd, HidBridge::MSG_INFO, HidBridge::encodeInfo(state));
    }
    case HidBridge::MSG_OPEN:
        openSession(c, message);
        // A failed open ends the connection, because serve drops it when handle returns false.
        return c.session != 0;
    case HidBridge::MSG_WRITE: {
        // Without an open session, or when hostWrite rejects the report, the answer is -1; the
        // count goes out as four little-endian bytes.
        const int written = c.session ? device->hostWrite(c.session, message.mid(1)) : -1;
        QByteArray result(4, '\0');
        qToLittleEndian<qint32>(written, result.data());
        return HidBridge::sendMessage(c.fd, HidBridge::MSG_WRITTEN, result);
    }
    default:
        return false; // not a host of this folder
    }
}

void HidBridgePublisher::openSession(Connection& c, const QByteArray& message) {
    int generation = 0;
    const bool present = device->presence(&generation);
    quint64 session = 0;
    // An open of an earlier appearance fails, as a stale hidraw node does.
    const bool ok = c.session == 0 && message.size() >= 5 && present &&
                    qFromLittleEndian<quint32>(message.constData() + 1) == quint32(generation) &&
                    device->hostOpen(&session);
    // An open needs no session yet on this connection and at least 5 bytes: the message type, then
    // the generation as four little-endian bytes.
    if (ok) {
        c.session = session;
        ++opens;
    }
    // The answer is sent before the pump starts, so the open reply precedes any input report on
    // the socket.
    HidBridge::sendMessage(c.fd, HidBridge::MSG_OPEN, QByteArray(1, ok ? 1 : 0));
    if (!ok)
        return;
    // The pump takes fd and session by value and never touches the Connection itself.
    c.pump = std::thread([this, fd = c.fd, session] { pump(fd, session); });
    event(QStringLiteral("open"));
}

void HidBridgePublisher::endConnection(Connection& c) {
    if (c.session) {
        device->hostClose(c.session); // ends the pump's read
        event(QStringLiteral("close"));
    }
    // The join follows hostClose, which makes the pump's hostRead return -1 at once or within one
    // read slice.
    if (c.pump.joinable())
        c.pump.join();
    ::close(c.fd);
}

void HidBridgePublisher::pump(int fd, quint64 session) {
    for (;;) {
        QByteArray report;
        // Each read waits at most kPumpSliceMs; a timeout (0) loops, while a closed session (-1)
        // or a failed send ends the pump.
        const int got = device->hostRead(session, &report, HidBridge::MAX_MESSAGE - 1, kPumpSliceMs);
        if (got < 0 || (got > 0 && !HidBridge::sendMessage(fd, HidBridge::MSG_REPORT, report)))
            break;
    }
    // Session over (host closed, device reset or unplugged): the host's next
    // read or write fails, as with a device gone from the bus.
    ::shutdown(fd, SHUT_RDWR);
}

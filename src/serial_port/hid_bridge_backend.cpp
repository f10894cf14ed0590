// The tool's side of the virtual HID device folder, and the default backend
// that puts those devices after the hidapi ones.
#include "serial_port/hid_bridge.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <deque>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A live publisher answers within microseconds; a hung one must not hold
// the listing (it runs on the GUI thread).
constexpr int kQueryMs = 100;
// A write completes within its USB frame; this only bounds a hung peer.
constexpr int kWriteAckMs = 2000;

// One open session socket. The device pushes 'R' input reports at any time, so they can arrive
// between a 'W' and its 'w' answer; both write and read push such reports into input, and read
// serves from that queue first.
class BridgeHandle : public HidDeviceHandle {
public:
    BridgeHandle(int fd, int report_length) : fd(fd), report_length(report_length) {}
    ~BridgeHandle() override { close(); }

    int write(const QByteArray& report) override {
        if (fd < 0 || !HidBridge::sendMessage(fd, HidBridge::MSG_WRITE, report))
            return -1;
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            // The time limit covers the whole wait: after 1500 ms of unrelated messages the next
            // receive gets only 500 ms.
            const int left = kWriteAckMs - int(waited.elapsed());
            QByteArray message;
            // A false receive means EOF or error; a time-out returns an empty message and the loop
            // recomputes left until it reaches 0.
            if (left <= 0 || !HidBridge::receiveMessage(fd, left, &message))
                return -1;
            // The answer must hold the type byte and a 4-byte little-endian count, which is
            // returned as the written length.
            if (message.size() >= 5 && message[0] == HidBridge::MSG_WRITTEN)
                return qFromLittleEndian<qint32>(message.constData() + 1);
            keepReport(message);
        }
    }

    int read(QByteArray* report, int max_len, int timeout_ms) override {
        if (fd < 0 || max_len <= 0)
            return -1;
        QElapsedTimer waited;
        waited.start();
        while (input.empty()) {
            const int left = timeout_ms - int(waited.elapsed());
            QByteArray message;
            // left is clamped at 0, so a timeout of 0 still polls the socket once; a non-report
            // message, e.g. at 5 ms of 20, only restarts the wait with the remaining 15 ms.
            if (!HidBridge::receiveMessage(fd, qMax(0, left), &message))
                return -1;
            keepReport(message);
            // 0 means no report by the deadline; it is returned only after a receive attempt with
            // no time left.
            if (input.empty() && left <= 0)
                return 0;
        }
        *report = input.front().left(max_len);
        input.pop_front();
        return report->size();
    }

    int outputReportLength() const override { return report_length; }

    void close() override {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        // Reports queued before close are discarded.
        input.clear();
    }

private:
    void keepReport(const QByteArray& message) {
        // The stored report excludes the type byte; a bare 'R' with no payload and every other
        // type are ignored.
        if (message.size() > 1 && message[0] == HidBridge::MSG_REPORT)
            input.push_back(message.mid(1));
    }

    int fd;
    int report_length;
    std::deque<QByteArray> input; // reports that came while a write awaited its answer
};

class BridgeBackend : public HidBackend {
public:
    // An empty dir makes the backend follow HidBridge::dir() anew at each call.
    explicit BridgeBackend(const QString& dir) : fixed_dir(dir) {}

    QList<HidDeviceInfo> enumerate(quint16 vid, quint16 pid) override {
        QList<HidDeviceInfo> list;
        const QString dir = folder();
        // A missing folder gives an empty list quietly; an existing folder that fails checkDir is
        // logged and ignored.
        if (!QFileInfo(dir).exists())
            return list;
        QString why;
        if (!HidBridge::checkDir(dir, &why)) {
            qDebug() << "virtual HID folder ignored:" << why;
            return list;
        }
        // QDir::System is needed for socket entries to be listed; sorting by name keeps the
        // listing order stable, and each entry is asked for its identity over its own short
        // connection.
        const QStringList names = QDir(dir).entryList(QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            const QString socket = dir + QLatin1Char('/') + name;
            HidBridge::DeviceState state;
            if (!query(socket, &state) || !state.present)
                continue;
            // A vid or pid of 0 matches any value.
            if ((vid && state.info.vendor_id != vid) || (pid && state.info.product_id != pid))
                continue;
            // The path names the socket and the current generation, e.g. "<folder>/pad#3"; open
            // compares that generation again.
            state.info.path = socket + QLatin1Char('#') + QString::number(state.generation);
            state.info.is_virtual = true;
            list.append(state.info);
        }
        return list;
    }

    std::unique_ptr<HidDeviceHandle> open(const QString& path, QString* error) override {
        // open splits at the last '#'. It connects only if the socket is still this user's,
        // answers the identity query, and is present with the same generation, so a device that
        // left and returned since the listing is refused. It then sends 'O' with the generation
        // and needs 'O' followed by byte 1 within kQueryMs. On success the descriptor passes to
        // the BridgeHandle.
        const int hash = path.lastIndexOf(QLatin1Char('#'));
        bool ok = hash > 0;
        const quint32 generation = path.mid(hash + 1).toUInt(&ok);
        const QString socket = path.left(hash);
        HidBridge::DeviceState state;
        int fd = -1;
        if (ok && ownSocket(socket) && query(socket, &state) && state.present &&
            state.generation == generation)
            fd = HidBridge::connectSocket(socket);
        QByteArray gen(4, '\0');
        qToLittleEndian<quint32>(generation, gen.data());
        QByteArray answer;
        if (fd >= 0 && HidBridge::sendMessage(fd, HidBridge::MSG_OPEN, gen) &&
            HidBridge::receiveMessage(fd, kQueryMs, &answer) && answer.size() >= 2 &&
            answer[0] == HidBridge::MSG_OPEN && answer.at(1) == char(1))
            return std::make_unique<BridgeHandle>(fd, state.report_length);
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = QStringLiteral("cannot open the virtual device %1").arg(path);
        return nullptr;
    }

    // The folder is read at call time, so a later setDir changes which paths this backend claims.
    bool ownsPath(const QString& path) const { return path.startsWith(folder() + QLatin1Char('/')); }

private:
    QString folder() const { return fixed_dir.isEmpty() ? HidBridge::dir() : fixed_dir; }

    // A socket of this user in the folder, nothing else.
    static bool ownSocket(const QString& path) {
        struct stat st {};
        // lstat does not follow a symlink, so only a socket owned by this user passes.
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
               st.st_uid == ::getuid();
    }

    // Dead publishers refuse the connection and are skipped.
    static bool query(const QString& socket, HidBridge::DeviceState* state) {
        // Each query uses a fresh connection that is closed whatever the outcome; decodeInfo gets
        // the answer without its type byte.
        if (!ownSocket(socket))
            return false;
        const int fd = HidBridge::connectSocket(socket);
        if (fd < 0)
            return false;
        QByteArray answer;
        const bool ok = HidBridge::sendMessage(fd, HidBridge::MSG_INFO) &&
                        HidBridge::receiveMessage(fd, kQueryMs, &answer) && answer.size() > 1 &&
                        answer[0] == HidBridge::MSG_INFO && HidBridge::decodeInfo(answer.mid(1), state);
        ::close(fd);
        return ok;
    }

    QString fixed_dir;
};

// Lists hidapi devices first, then published ones, and routes open by path: paths inside the
// bridge folder go to the bridge, every other path to hidapi.
class SystemBackend : public HidBackend {
public:
    QList<HidDeviceInfo> enumerate(quint16 vid, quint16 pid) override {
        return hidapi->enumerate(vid, pid) + bridge->enumerate(vid, pid);
    }
    std::unique_ptr<HidDeviceHandle> open(const QString& path, QString* error) override {
        return bridge->ownsPath(path) ? bridge->open(path, error) : hidapi->open(path, error);
    }

private:
    std::shared_ptr<HidBackend> hidapi = hidapiBackend();
    std::shared_ptr<BridgeBackend> bridge = std::make_shared<BridgeBackend>(QString());
};

} // namespace

std::shared_ptr<HidBackend> hidBridgeBackend(const QString& dir) {
    return std::make_shared<BridgeBackend>(dir);
}

// The same lazily built, process-wide instance is returned to every caller.
std::shared_ptr<HidBackend> systemHidBackend() {
    static std::mutex mutex;
    static std::shared_ptr<HidBackend> backend;
    std::lock_guard<std::mutex> lock(mutex);
    if (!backend)
        backend = std::make_shared<SystemBackend>();
    return backend;
}

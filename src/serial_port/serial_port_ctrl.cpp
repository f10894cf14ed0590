#include "serial_port/serial_port_ctrl.h"

#include "platform/platform.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

std::mutex& virtualDirMutex() {
    static std::mutex m;
    return m;
}

QString& virtualDirOverride() {
    static QString dir;
    return dir;
}

#ifdef Q_OS_UNIX
bool isCharDevice(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// True when a publisher's owner file exists and nobody holds its lock.
bool ownerGone(const QString& owner_file) {
    const int fd =
        ::open(QFile::encodeName(owner_file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false; // no owner file: a link made by hand (e.g. for socat)
    const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// Pseudo-terminals published as symlinks in the virtual port folder.
void appendVirtualPorts(SerialPortList& list) {
    const QString dir_path = SerialPortFind::virtualPortDir();
    if (!SerialPortFind::usableVirtualPortDir(dir_path, false))
        return;
    const QDir dir(dir_path);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        const QString owner = SerialPortFind::virtualPortOwnerFile(path);
        if (entry.isSymLink() && ownerGone(owner)) {
            // Its publisher was killed; the pty number it points at may
            // belong to someone else by now.
            QFile::remove(path);
            QFile::remove(owner);
            continue;
        }
        if (!isCharDevice(path)) // stale link of a simulator that died
            continue;
        list.devices << path;
        list.names << entry.fileName() + " #" + "Virtual serial port";
    }
}
#else
void appendVirtualPorts(SerialPortList&) {}
#endif

QSerialPort::Parity toQtParity(int idx) {
    switch (idx) {
    case SerialPortCtrl::ParityOdd:
        return QSerialPort::OddParity;
    case SerialPortCtrl::ParityEven:
        return QSerialPort::EvenParity;
    case SerialPortCtrl::ParityMark:
        return QSerialPort::MarkParity;
    case SerialPortCtrl::ParitySpace:
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits toQtStopBits(int idx) {
    if (idx == 1)
        return QSerialPort::OneAndHalfStop;
    return idx == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

} // namespace

// ---------------------------------------------------------------------------
// SerialPortFind

SerialPortList SerialPortFind::findPortList() {
    SerialPortList list;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        list.devices << info.systemLocation();
        list.names << info.portName() + " #" + info.description();
    }
    appendVirtualPorts(list);
    list.count = list.devices.size();
    return list;
}

bool SerialPortFind::checkPortExist(const QString& device) {
    return !device.isEmpty() && findPortList().devices.contains(device);
}

void SerialPortFind::setVirtualPortDir(const QString& dir) {
    std::lock_guard<std::mutex> lock(virtualDirMutex());
    virtualDirOverride() = dir;
}

QString SerialPortFind::virtualPortDir() {
    std::lock_guard<std::mutex> lock(virtualDirMutex());
    const QString dir = virtualDirOverride();
    if (!dir.isEmpty())
        return dir;
#ifdef Q_OS_UNIX
    return QString(defaultVirtualPortDir) + QLatin1Char('-') + QString::number(::getuid());
#else
    return QString(defaultVirtualPortDir);
#endif
}

bool SerialPortFind::usableVirtualPortDir(const QString& dir, bool create) {
    return create ? platform::preparePrivateDir(dir) : platform::checkPrivateDir(dir);
}

QString SerialPortFind::virtualPortOwnerFile(const QString& link) {
    const QFileInfo info(link);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".owner");
}

// ---------------------------------------------------------------------------
// SerialPortWorker: owns the QSerialPort; every member runs on the port thread.

namespace {
// Calls a function whenever its descriptor can be read.
class RxNotifier : public QSocketNotifier {
public:
    RxNotifier(qintptr fd, std::function<void()> on_readable)
        : QSocketNotifier(fd, QSocketNotifier::Read), readable(std::move(on_readable)) {}

protected:
    bool event(QEvent* e) override {
        const bool done = QSocketNotifier::event(e);
        if (done && (e->type() == QEvent::SockAct || e->type() == QEvent::SockClose))
            readable();
        return done;
    }

private:
    std::function<void()> readable;
};
} // namespace

class SerialPortWorker : public QObject {
public:
    explicit SerialPortWorker(SerialPortCtrl* owner) : ctrl(owner), rest_timer(new QTimer(this)) {
        rest_timer->setSingleShot(true);
        rest_timer->setTimerType(Qt::PreciseTimer);
        rest_timer->setInterval(int(SerialPortCtrl::RX_THREAD_CK_WAIT * 1000));
        QObject::connect(rest_timer, &QTimer::timeout, this, [this] { onRestOver(); });
    }

    bool doOpen(const SerialPortCtrl::Params& p);
    bool doClose();
    bool doSend(const QByteArray& data, double char_time);
    // Drops the port object while its thread still runs, so that its
    // notifiers die on the thread that made them.
    void release() {
        doClose();
        port.reset();
    }
    bool portOpen() const { return port && port->isOpen(); }
    // A reading thread saw the device go.
    void onReaderLost() { onError(QSerialPort::ResourceError); }

private:
    void createPort();
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void handleLoss();
    // Direct reception: our own notifier, reading under the receive lock,
    // stands in for the library's.
    bool startDirectReception();
    void stopDirectReception();
    void onDescriptorReadable();
    void onRestOver();

    SerialPortCtrl* ctrl;
    std::unique_ptr<QSerialPort> port;
    std::unique_ptr<QSocketNotifier> rx_notifier;
    // While a direct reader has the descriptor the notifier rests, and is
    // woken by this timer once the reader is gone.
    QTimer* rest_timer;
    bool armed = false; // loss detection is live only between open and close
    bool lost = false;  // one loss per open: later errors of the same loss are ignored
};

void SerialPortWorker::createPort() {
    port = std::make_unique<QSerialPort>();
    QObject::connect(port.get(), &QSerialPort::readyRead, this, [this] { onReadyRead(); });
    QObject::connect(port.get(), &QSerialPort::errorOccurred, this,
                     [this](QSerialPort::SerialPortError e) { onError(e); });
}

bool SerialPortWorker::doOpen(const SerialPortCtrl::Params& p) {
    doClose();
    if (p.port.isEmpty())
        return false;
    if (!port)
        createPort();
    port->setPortName(p.port);
    port->setBaudRate(p.baud);
    port->setDataBits(static_cast<QSerialPort::DataBits>(p.data_bits));
    port->setParity(toQtParity(p.parity));
    port->setStopBits(toQtStopBits(p.stop_bits_idx));
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "serial: open %s failed: %s\n", qPrintable(p.port),
                     qPrintable(port->errorString()));
        return false;
    }
    // Adapters expect DTR and RTS raised; a pseudo-terminal has no modem
    // lines, which is no reason to refuse the port.
    port->setDataTerminalReady(true);
    port->setRequestToSend(true);
    port->clearError();
    ctrl->dropRxBuffer();
    lost = false;
    armed = true;
    ctrl->setWriteHandle(port->handle());
    const bool direct = startDirectReception();
    ctrl->open_flag = true;
    if (!direct)
        onReadyRead(); // bytes that came with the open
    return true;
}

bool SerialPortWorker::doClose() {
    if (!portOpen())
        return false;
    armed = false;
    ctrl->open_flag = false;
    ctrl->setWriteHandle(-1); // waits for a send in progress to end
    stopDirectReception();    // waits for a direct reader to let go
    port->close();
    port->clearError();
    ctrl->dropRxBuffer();
    return true;
}

#ifdef Q_OS_UNIX
// The library reads the port through a read notifier of its own, outside
// the receive lock, so its reads and a direct reader's could interleave out
// of order. Its notifier is therefore switched off for as long as the port
// is open (only reads through the library would switch it on again, and
// this link makes none), and ours, which reads under the lock, takes over.
// Should the library's notifier not be found as expected, the library keeps
// reading and readers wait for the port thread as before.
bool SerialPortWorker::startDirectReception() {
    const qintptr fd = port->handle();
    QSocketNotifier* theirs = nullptr;
    for (QSocketNotifier* n : port->findChildren<QSocketNotifier*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (n->type() != QSocketNotifier::Read || !n->isEnabled() || n->socket() != fd)
            continue;
        if (theirs) { // not the one notifier expected
            theirs = nullptr;
            break;
        }
        theirs = n;
    }
    if (!theirs || fd < 0) {
        std::fprintf(stderr, "serial: %s is read through the port thread only\n",
                     qPrintable(port->portName()));
        return false;
    }
    theirs->setEnabled(false);
    rx_notifier = std::make_unique<RxNotifier>(fd, [this] { onDescriptorReadable(); });
    ctrl->setReadHandle(int(fd));
    return true;
}
#else
bool SerialPortWorker::startDirectReception() {
    return false;
}
#endif

void SerialPortWorker::stopDirectReception() {
    ctrl->setReadHandle(-1);
    rest_timer->stop();
    rx_notifier.reset();
}

void SerialPortWorker::onDescriptorReadable() {
    switch (ctrl->pullOnPortThread()) {
    case SerialPortCtrl::PortRead::Free:
        return;
    case SerialPortCtrl::PortRead::Busy: // the direct reader takes the bytes
        rx_notifier->setEnabled(false);
        rest_timer->start();
        return;
    case SerialPortCtrl::PortRead::Lost:
        rx_notifier->setEnabled(false);
        onError(QSerialPort::ResourceError);
        return;
    case SerialPortCtrl::PortRead::Off: // lost, seen by a reader
        rx_notifier->setEnabled(false);
        return;
    }
}

void SerialPortWorker::onRestOver() {
    if (!rx_notifier)
        return;
    switch (ctrl->portThreadMayRead()) {
    case SerialPortCtrl::PortRead::Busy:
        rest_timer->start();
        return;
    case SerialPortCtrl::PortRead::Free:
        rx_notifier->setEnabled(true); // fires at once for bytes that came meanwhile
        return;
    default:
        return;
    }
}

bool SerialPortWorker::doSend(const QByteArray& data, double char_time) {
    if (!portOpen() || lost)
        return false;
    port->clearError();
    if (port->write(data) != data.size())
        return false;
    port->flush();
    if (port->bytesToWrite() > 0) {
        // The OS buffer is full: wait as long as the line needs, but never
        // for ever on a stuck device.
        const int budget_ms = 1000 + static_cast<int>(char_time * 2000.0 * data.size());
        if (!port->waitForBytesWritten(budget_ms) && port->bytesToWrite() > 0) {
            port->clear(QSerialPort::Output);
            return false;
        }
    }
    const QSerialPort::SerialPortError e = port->error();
    return e != QSerialPort::WriteError && e != QSerialPort::ResourceError && !lost;
}

void SerialPortWorker::onReadyRead() {
    if (!portOpen())
        return;
    const QByteArray bytes = port->readAll();
    if (!bytes.isEmpty())
        ctrl->appendRx(bytes);
}

void SerialPortWorker::onError(QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (!armed || lost)
        return;
    // A vanished device keeps the read notifier firing; one loss is handled
    // once, after the notifier's current emission has returned.
    lost = true;
    ctrl->write_lost = true;
    QMetaObject::invokeMethod(
        this, [this] { handleLoss(); }, Qt::QueuedConnection);
}

void SerialPortWorker::handleLoss() {
    if (!lost || !portOpen())
        return;
    ctrl->onDeviceLost();
    // The callback normally closes the link; if it did not (or there is no
    // callback), close it here: the device is gone and a held handle would
    // only keep reporting the same error.
    if (lost && portOpen())
        doClose();
}

// ---------------------------------------------------------------------------
// SerialPortCtrl: parameters

SerialPortCtrl::SerialPortCtrl()
    : port_thread(std::make_unique<QThread>()), worker(std::make_unique<SerialPortWorker>(this)) {
    port_thread->setObjectName("port_rx_thread");
    worker->moveToThread(port_thread.get());
    calcTime();
    openWakePipe(); // without it, readers wait for the port thread
}

SerialPortCtrl::~SerialPortCtrl() {
    stopPortThread();
    closeWakePipe();
}

void SerialPortCtrl::stopPortThread() {
    {
        std::lock_guard<std::mutex> lock(thread_mutex);
        if (!thread_started)
            return;
    }
    SerialPortWorker* w = worker.get();
    if (QThread::currentThread() == port_thread.get()) {
        // Destroyed from its own disconnect callback: the thread cannot join
        // itself, so it is told to end and left to finish on its own.
        w->release();
        port_thread->quit();
        (void)port_thread.release();
        (void)worker.release();
        return;
    }
    QMetaObject::invokeMethod(
        w, [w] { w->release(); }, Qt::BlockingQueuedConnection);
    port_thread->quit();
    port_thread->wait();
}

SerialPortCtrl::Params SerialPortCtrl::params() const {
    std::lock_guard<std::mutex> lock(param_mutex);
    return param;
}

void SerialPortCtrl::setPortNum(const QString& dev) {
    std::lock_guard<std::mutex> lock(param_mutex);
    param.port = dev;
}

bool SerialPortCtrl::setPortRate(int rate) {
    if (rate <= 0) // a zero rate has no bit time
        return false;
    changeParams([rate](Params& p) { p.baud = rate; });
    return true;
}

bool SerialPortCtrl::setPortRate(const QString& rate) {
    bool ok = false;
    const int value = rate.trimmed().toInt(&ok, 10);
    return ok && setPortRate(value);
}

bool SerialPortCtrl::setParity(int idx) {
    if (idx < 0 || idx >= parity_items.size())
        return false;
    changeParams([idx](Params& p) { p.parity = idx; });
    return true;
}

bool SerialPortCtrl::setDataBits(int idx) {
    if (idx < 0 || idx >= data_bits_items.size())
        return false;
    changeParams([idx](Params& p) { p.data_bits = 5 + idx; });
    return true;
}

bool SerialPortCtrl::setStopBits(int idx) {
    if (idx < 0 || idx >= stop_bits_items.size())
        return false;
    changeParams([idx](Params& p) { p.stop_bits_idx = idx; });
    return true;
}

void SerialPortCtrl::changeParams(const std::function<void(Params&)>& change) {
    {
        std::lock_guard<std::mutex> lock(param_mutex);
        change(param);
    }
    calcTime();
}

void SerialPortCtrl::calcTime() {
    static const double stop_bits[] = {1.0, 1.5, 2.0};
    std::lock_guard<std::mutex> lock(param_mutex);
    bit_time = 1.0 / param.baud;
    const double bits = 1.0 + param.data_bits + stop_bits[param.stop_bits_idx] + (param.parity ? 1.0 : 0.0);
    char_time = bit_time * bits;
}

QString SerialPortCtrl::getPortNum() const {
    return params().port;
}
int SerialPortCtrl::getPortRate() const {
    return params().baud;
}
int SerialPortCtrl::getParityIndex() const {
    return params().parity;
}
int SerialPortCtrl::getDataBitsIndex() const {
    return params().data_bits - 5;
}
int SerialPortCtrl::getDataBits() const {
    return params().data_bits;
}
int SerialPortCtrl::getStopBitsIndex() const {
    return params().stop_bits_idx;
}

double SerialPortCtrl::getBitTime() const {
    std::lock_guard<std::mutex> lock(param_mutex);
    return bit_time;
}

double SerialPortCtrl::getCharTime() const {
    std::lock_guard<std::mutex> lock(param_mutex);
    return char_time;
}

int SerialPortCtrl::getPortRateNum() const {
    return port_baud_items.size();
}

QString SerialPortCtrl::getIndexRateStr(int idx) const {
    return port_baud_items.value(idx);
}

int SerialPortCtrl::getIndxRateValue(int idx) const {
    if (idx < 0 || idx >= port_baud_items.size() - 1)
        return 0;
    return port_baud_items.at(idx).toInt();
}

int SerialPortCtrl::findRateStrIndex(const QString& rate_str) const {
    const int idx = port_baud_items.indexOf(rate_str);
    return idx < 0 ? port_baud_items.size() : idx;
}

// ---------------------------------------------------------------------------
// SerialPortCtrl: connection

void SerialPortCtrl::ensureThreadStarted() {
    std::lock_guard<std::mutex> lock(thread_mutex);
    if (thread_started)
        return;
    port_thread->start();
    thread_started = true;
}

bool SerialPortCtrl::runOnPortThread(const std::function<bool()>& fn) {
    {
        std::lock_guard<std::mutex> lock(thread_mutex);
        if (!thread_started)
            return false;
    }
    if (QThread::currentThread() == port_thread.get())
        return fn(); // e.g. close() from inside the disconnect callback
    bool result = false;
    QMetaObject::invokeMethod(
        worker.get(), [&] { result = fn(); }, Qt::BlockingQueuedConnection);
    return result;
}

bool SerialPortCtrl::open() {
    ensureThreadStarted();
    const Params p = params();
    SerialPortWorker* w = worker.get();
    return runOnPortThread([w, p] { return w->doOpen(p); });
}

bool SerialPortCtrl::close() {
    if (!open_flag)
        return false;
    SerialPortWorker* w = worker.get();
    return runOnPortThread([w] { return w->doClose(); });
}

bool SerialPortCtrl::isOpen() const {
    return open_flag;
}

void SerialPortCtrl::setWriteHandle(qintptr handle) {
    std::lock_guard<std::mutex> lock(write_mutex);
    write_handle = handle;
    write_lost = false;
}

#ifdef Q_OS_UNIX
// Writes all of data to the port's descriptor (non-blocking) from the calling
// thread: no hand-over to the port thread and back. A full OS buffer is
// waited out as long as the line needs, never for ever on a stuck device.
bool SerialPortCtrl::writeDirect(const QByteArray& data, double char_time) {
    std::lock_guard<std::mutex> lock(write_mutex);
    if (write_handle < 0 || write_lost)
        return false;
    const int fd = int(write_handle);
    const int budget_ms = 1000 + static_cast<int>(char_time * 2000.0 * data.size());
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(budget_ms);
    const char* at = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n > 0) {
            at += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLOUT, 0};
        if (ms <= 0 || ::poll(&p, 1, int(ms)) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            ::tcflush(fd, TCOFLUSH);
            return false;
        }
    }
    return !write_lost;
}
#endif

bool SerialPortCtrl::send(const QByteArray& data) {
    if (data.isEmpty() || !open_flag)
        return false;
    const double ct = getCharTime();
#ifdef Q_OS_UNIX
    return writeDirect(data, ct);
#else
    SerialPortWorker* w = worker.get();
    return runOnPortThread([w, &data, ct] { return w->doSend(data, ct); });
#endif
}

void SerialPortCtrl::setSerialDisconnectCallBack(std::function<void()> call_back) {
    std::lock_guard<std::mutex> lock(callback_mutex);
    disconnect_callback = std::move(call_back);
}

void SerialPortCtrl::reportLossFromReader() {
    SerialPortWorker* w = worker.get();
    QMetaObject::invokeMethod(
        w, [w] { w->onReaderLost(); }, Qt::QueuedConnection);
}

void SerialPortCtrl::onDeviceLost() {
    std::function<void()> cb;
    {
        std::lock_guard<std::mutex> lock(callback_mutex);
        cb = disconnect_callback;
    }
    if (!cb)
        return;
    try {
        cb();
    } catch (...) {
        // A failing callback must not end the port thread.
    }
}

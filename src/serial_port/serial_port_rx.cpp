// The receive side of the serial link: the receive buffer, the reads served
// from it, and direct reception, in which a waiting read polls the port's
// descriptor itself (see the Reception note in serial_port_ctrl.h).
#include "serial_port/serial_port_ctrl.h"

#include <algorithm>
#include <climits>
#include <cstring>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(double timeout_s) {
    if (!(timeout_s > 0))
        return Clock::now();
    // Cap absurd time-outs so the clock arithmetic cannot overflow.
    const double capped = timeout_s < 1e7 ? timeout_s : 1e7;
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(capped));
}

} // namespace

// ---------------------------------------------------------------------------
// SerialPortCtrl: receive buffer

void SerialPortCtrl::appendLocked(const QByteArray& bytes) {
    rx_buffer.append(bytes);
    // A board that streams while nobody reads must not grow the buffer
    // for as long as the port stays open.
    const int excess = rx_buffer.size() - kRxBufferLimit;
    if (excess > 0) {
        rx_buffer.remove(0, excess);
        if (!rx_overflowing)
            overflow_pending += excess;
        rx_overflowing = true;
    }
    ++rx_generation;
}

void SerialPortCtrl::appendRx(const QByteArray& bytes) {
    qint64 dropped = 0;
    {
        std::lock_guard<std::mutex> lock(rx_mutex);
        appendLocked(bytes);
        dropped = std::exchange(overflow_pending, 0);
    }
    rx_cond.notify_all();
    reportOverflow(dropped);
}

void SerialPortCtrl::reportOverflow(qint64 dropped) {
    if (dropped <= 0)
        return;
    std::function<void(qint64)> cb;
    {
        std::lock_guard<std::mutex> lock(callback_mutex);
        cb = overflow_callback;
    }
    if (cb)
        cb(dropped);
}

void SerialPortCtrl::setRxOverflowCallBack(std::function<void(qint64)> call_back) {
    std::lock_guard<std::mutex> lock(callback_mutex);
    overflow_callback = std::move(call_back);
}

// Both reads wait the same way: try the buffer, and until the deadline wait
// for bytes, then try again. The first waiting reader reads the descriptor
// itself; others sleep until bytes arrive or the descriptor is free.
template <typename Take> SerialReadResult SerialPortCtrl::readWhen(double timeout_s, Take take) {
    const Clock::time_point deadline = deadlineAfter(timeout_s);
    std::unique_lock<std::mutex> lock(rx_mutex);
    SerialReadResult result;
    bool direct = false;     // this thread polls the descriptor
    bool may_direct = true;  // false once the descriptor failed this read
    bool to_pull = false;    // the OS may hold bytes the buffer lacks
    short revents = 0;       // what the last poll told of the descriptor
    auto leaveDirect = [&] { // the next waiting reader may take over
        direct = direct_reader = false;
        rx_cond.notify_all();
    };
    for (;;) {
        QByteArray data;
        if (take(data)) {
            result = {true, data};
            break;
        }
        if (!direct && may_direct && directReadPossible()) {
            direct = direct_reader = true;
            // A read that may wait starts with the poll, which returns at
            // once for bytes already there; one without a time-out looks.
            to_pull = Clock::now() >= deadline;
            revents = 0;
        }
        if (direct && to_pull) {
            to_pull = false;
            const int moved = pullLocked(revents);
            if (moved > 0) {
                rx_cond.notify_all(); // bytes beyond ours may be another reader's
                continue;
            }
            if (moved < 0) {
                reportLossFromReader();
                leaveDirect();
                may_direct = false;
            }
        }
        if (Clock::now() >= deadline)
            break;
        if (direct) {
            const int ev = waitDescriptor(lock, deadline);
            if (ev < 0) {
                leaveDirect();
                may_direct = false;
            }
            revents = short(std::max(ev, 0));
            to_pull = ev > 0;
            continue;
        }
        const quint64 seen = rx_generation;
        rx_cond.wait_until(lock, deadline,
                           [&] { return rx_generation != seen || (may_direct && directReadPossible()); });
    }
    if (direct)
        leaveDirect();
    const qint64 dropped = std::exchange(overflow_pending, 0);
    lock.unlock();
    reportOverflow(dropped);
    return result;
}

SerialReadResult SerialPortCtrl::read(int size, double timeout_s) {
    if (size <= 0)
        return {};
    return readWhen(timeout_s, [&](QByteArray& data) {
        if (rx_buffer.size() < size)
            return false;
        data = rx_buffer.left(size);
        rx_buffer.remove(0, size);
        return true;
    });
}

bool SerialPortCtrl::scanFrame(const QByteArray& head, int size, QByteArray& frame) {
    const int n = rx_buffer.size();
    const char* buf = rx_buffer.constData();
    for (int i = 0; i < n; ++i) {
        if (buf[i] != head.at(0))
            continue;
        // A head cut off by the end of the buffer counts as a match.
        const int cmp = std::min(head.size(), n - i);
        if (std::memcmp(buf + i, head.constData(), cmp) != 0)
            continue;
        if (n - i >= size) {
            frame = rx_buffer.mid(i, size);
            rx_buffer.remove(0, i + size);
            return true;
        }
        rx_buffer.remove(0, i); // keep the incomplete frame
        return false;
    }
    rx_buffer.clear(); // nothing here can start a frame
    return false;
}

SerialReadResult SerialPortCtrl::readAt(const QByteArray& head, int size, double timeout_s) {
    if (head.isEmpty() || size <= 0 || head.size() > size)
        return {};
    return readWhen(timeout_s, [&](QByteArray& frame) {
        return rx_buffer.size() >= size && scanFrame(head, size, frame);
    });
}

// The calls below work on what has been received up to now: what the OS
// holds joins the buffer first, as the port thread may be resting.
void SerialPortCtrl::catchUp() {
    qint64 dropped = 0;
    {
        std::lock_guard<std::mutex> lock(rx_mutex);
        if (!directReadPossible())
            return;
        if (pullLocked(0) < 0)
            reportLossFromReader();
        dropped = std::exchange(overflow_pending, 0);
    }
    rx_cond.notify_all();
    reportOverflow(dropped);
}

SerialReadResult SerialPortCtrl::readAll() {
    catchUp();
    std::lock_guard<std::mutex> lock(rx_mutex);
    if (rx_buffer.isEmpty())
        return {};
    SerialReadResult r{true, rx_buffer};
    rx_buffer.clear();
    rx_overflowing = false;
    return r;
}

void SerialPortCtrl::clearRxBuffer() {
    catchUp();
    dropRxBuffer();
}

void SerialPortCtrl::dropRxBuffer() {
    std::lock_guard<std::mutex> lock(rx_mutex);
    rx_buffer.clear();
    rx_overflowing = false;
}

int SerialPortCtrl::rxBufferSize() {
    catchUp();
    std::lock_guard<std::mutex> lock(rx_mutex);
    return rx_buffer.size();
}

void SerialPortCtrl::clearRxBufferTo(const QByteArray& val_list) {
    catchUp();
    std::lock_guard<std::mutex> lock(rx_mutex);
    if (val_list.isEmpty() || rx_buffer.size() < val_list.size())
        return;
    const int idx = rx_buffer.indexOf(val_list);
    if (idx > 0)
        rx_buffer.remove(0, idx);
}

void SerialPortCtrl::clearRxTailTo(const QByteArray& val_list) {
    catchUp();
    std::lock_guard<std::mutex> lock(rx_mutex);
    if (val_list.isEmpty() || rx_buffer.size() < val_list.size())
        return;
    const int idx = rx_buffer.lastIndexOf(val_list);
    if (idx > 0)
        rx_buffer.remove(0, idx);
}

// ---------------------------------------------------------------------------
// SerialPortCtrl: direct reception

#ifdef Q_OS_UNIX

bool SerialPortCtrl::directReadPossible() const {
    return read_fd >= 0 && !direct_reader && wake_pipe[0] >= 0;
}

int SerialPortCtrl::pullLocked(short revents) {
    if (read_fd < 0)
        return 0;
    if (revents == 0) {
        pollfd p{read_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return 0;
        revents = p.revents;
    }
    int moved = 0;
    bool failed = (revents & POLLNVAL) != 0;
    while (!failed && (revents & POLLIN)) {
        char chunk[4096];
        const ssize_t n = ::read(read_fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0) {
            appendLocked(QByteArray(chunk, int(n)));
            moved += int(n);
            if (size_t(n) == sizeof chunk)
                continue;
        }
        // The port is opened without a minimum, so an empty read is 0 as
        // well as EAGAIN; only a failed poll or read tells of a lost device.
        failed = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
        break;
    }
    if (failed || (moved == 0 && (revents & (POLLHUP | POLLERR)))) {
        read_fd = -1; // the device is gone: nobody reads the descriptor again
        write_lost = true;
        return -1;
    }
    return moved;
}

int SerialPortCtrl::waitDescriptor(std::unique_lock<std::mutex>& lock, Clock::time_point deadline) {
    const int fd = read_fd;
    // poll counts whole milliseconds: rounded up, a wait never ends early.
    const long long ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    lock.unlock();
    const int n = ::poll(p, 2, int(std::clamp<long long>(ms, 0, INT_MAX)));
    const int err = errno;
    lock.lock();
    if ((p[1].revents & POLLIN) || read_fd != fd) {
        char ring[16];
        while (::read(wake_pipe[0], ring, sizeof ring) > 0) {
        }
    }
    if (read_fd != fd)
        return -1; // closed meanwhile
    if (n < 0)
        return err == EINTR ? 0 : -1;
    return p[0].revents;
}

void SerialPortCtrl::setReadHandle(int fd) {
    std::unique_lock<std::mutex> lock(rx_mutex);
    read_fd = fd;
    if (fd >= 0 || !direct_reader)
        return;
    const char ring = 1;
    (void)!::write(wake_pipe[1], &ring, 1);
    rx_cond.wait(lock, [this] { return !direct_reader; });
}

SerialPortCtrl::PortRead SerialPortCtrl::portThreadMayRead() {
    std::lock_guard<std::mutex> lock(rx_mutex);
    if (read_fd < 0)
        return PortRead::Off;
    return direct_reader ? PortRead::Busy : PortRead::Free;
}

SerialPortCtrl::PortRead SerialPortCtrl::pullOnPortThread() {
    qint64 dropped = 0;
    int moved = 0;
    {
        std::lock_guard<std::mutex> lock(rx_mutex);
        if (read_fd < 0)
            return PortRead::Off;
        if (direct_reader)
            return PortRead::Busy;
        moved = pullLocked(0);
        dropped = std::exchange(overflow_pending, 0);
    }
    if (moved > 0)
        rx_cond.notify_all();
    reportOverflow(dropped);
    return moved < 0 ? PortRead::Lost : PortRead::Free;
}

bool SerialPortCtrl::openWakePipe() {
    if (::pipe(wake_pipe) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
        return false;
    }
    for (int fd : wake_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

void SerialPortCtrl::closeWakePipe() {
    for (int& fd : wake_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

#else // direct reception is a Unix matter; elsewhere the port thread reads

bool SerialPortCtrl::directReadPossible() const {
    return false;
}
int SerialPortCtrl::pullLocked(short) {
    return 0;
}
int SerialPortCtrl::waitDescriptor(std::unique_lock<std::mutex>&, Clock::time_point) {
    return -1;
}
void SerialPortCtrl::setReadHandle(int) {}
SerialPortCtrl::PortRead SerialPortCtrl::portThreadMayRead() {
    return PortRead::Off;
}
SerialPortCtrl::PortRead SerialPortCtrl::pullOnPortThread() {
    return PortRead::Off;
}
bool SerialPortCtrl::openWakePipe() {
    return false;
}
void SerialPortCtrl::closeWakePipe() {}

#endif

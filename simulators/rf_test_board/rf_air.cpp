/*
 * Implements the shared air between boards. A board with a valid air name gets a private folder
 * and its own ".tx" file there. startTransmission and endTransmission rewrite that file with the
 * board's recent transmissions. A receiver reads every other live process's file, counts the
 * packets that fall into its listening window on its channel and PHY, and thins them by a binomial
 * draw from the seeded generator. The instance mutex guards the own list, the loss settings and
 * the generator. The folder and file names are fixed in the constructor and are read without it.
 */
#include "rf_test_board/rf_air.h"

#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Caps the own list so the file stays small; a receiver window reaching back past this many
// transmissions of one board no longer counts the oldest ones.
constexpr int kKeptTransmissions = 32;

// Guards base_dir, which every RfAir of the process reads through baseDir(); board_counter makes
// file names distinct when several boards in one process join the same air.
std::mutex base_mutex;
QString base_dir;
std::atomic<int> board_counter{0};

// Signal 0 only tests that the process exists; EPERM means it exists but belongs to another user.
// pid <= 0 is refused because kill() would then address process groups.
bool processAlive(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

} // namespace

// An invalid name leaves air_dir empty with no error text (plain "no air"); a folder that cannot
// be prepared leaves air_dir empty and setup_error filled. Both the base folder and the air's own
// folder are checked.
RfAir::RfAir(const QString& name, quint32 seed) : rng(seed) {
    if (!validName(name))
        return;
    const QString base = baseDir();
    const QString dir = base + QLatin1Char('/') + name;
    if (!platform::preparePrivateDir(base, &setup_error) || !platform::preparePrivateDir(dir, &setup_error))
        return;
    air_dir = dir;
    // For example "/tmp/lmq472x-air-1000/lab/4242-1.tx" for the first board of process 4242; the
    // file is created only at the first transmission.
    own_file = QStringLiteral("%1/%2-%3.tx").arg(air_dir).arg(::getpid()).arg(++board_counter);
}

RfAir::~RfAir() {
    if (own_file.isEmpty())
        return;
    QFile::remove(own_file);
    // The last board to leave takes the air's folder with it (a folder that
    // still holds another board's file is not removed).
    QDir().rmdir(air_dir);
}

void RfAir::setBaseDir(const QString& dir) {
    std::lock_guard<std::mutex> lock(base_mutex);
    base_dir = dir;
}

// With no override this gives the default plus "-" and the user id, e.g. "/tmp/lmq472x-air-1000".
QString RfAir::baseDir() {
    std::lock_guard<std::mutex> lock(base_mutex);
    if (!base_dir.isEmpty())
        return base_dir;
    return QString::fromLatin1(defaultBaseDir) + QLatin1Char('-') + QString::number(::getuid());
}

bool RfAir::validName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

void RfAir::setLoss(double l) {
    std::lock_guard<std::mutex> lock(mutex);
    loss = std::clamp(l, 0.0, 1.0);
}

// Channels outside 0..39 are ignored, matching the 40 entries of channel_loss.
void RfAir::setChannelLoss(int channel, double l) {
    if (channel < 0 || channel >= 40)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    channel_loss[channel] = std::clamp(l, 0.0, 1.0);
}

// The two losses are independent: loss 0.2 and channel loss 0.5 give (1 - 0.2) * (1 - 0.5) = 0.4.
double RfAir::receiveProbability(int channel) const {
    std::lock_guard<std::mutex> lock(mutex);
    const double ch = channel >= 0 && channel < 40 ? channel_loss[channel] : 0.0;
    return (1.0 - loss) * (1.0 - ch);
}

qint64 RfAir::nowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Example: start 0, interval 625000, window [1000000, 2500000): first = 1624999 / 625000 = 2, last
// = 2499999 / 625000 = 3, so 2 packets (at 1.25 ms and 1.875 ms); the packet at 2.5 ms lies
// outside the half-open window. With count 3, last is cut to 2 and 1 packet remains.
int RfAir::packetsInWindow(const Transmission& t, qint64 from_ns, qint64 to_ns) {
    const qint64 lo = std::max(from_ns, t.start_ns);
    const qint64 hi = std::min(to_ns, t.end_ns);
    // No overlap, or a zero interval that would divide by zero, counts nothing.
    if (hi <= lo || t.interval_ns <= 0)
        return 0;
    // Packet k starts at start + k * interval; count the k in [lo, hi).
    const qint64 first = (lo - t.start_ns + t.interval_ns - 1) / t.interval_ns;
    qint64 last = (hi - 1 - t.start_ns) / t.interval_ns; // inclusive
    if (t.count > 0)
        last = std::min<qint64>(last, t.count - 1);
    return last < first ? 0 : static_cast<int>(std::min<qint64>(last - first + 1, 1 << 30));
}

// A coded receiver (3) hears both coded variants, S=8 (3) and S=2 (4); every other receiver PHY
// hears only the same PHY byte.
bool RfAir::phyHeard(int tx_phy, int rx_phy) {
    if (rx_phy == 3)
        return tx_phy == 3 || tx_phy == 4;
    return tx_phy == rx_phy;
}

// A still-open previous transmission is closed at now first, so one board never has two
// overlapping transmissions on the air. interval_us becomes nanoseconds; a counted test gets its
// end from count x interval, and count 0 stays open at INT64_MAX.
void RfAir::startTransmission(int channel, int phy, qint64 interval_us, int count) {
    if (!enabled())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (!own.isEmpty() && own.last().end_ns == INT64_MAX)
        own.last().end_ns = nowNs();
    Transmission t;
    t.start_ns = nowNs();
    t.channel = channel;
    t.phy = phy;
    t.interval_ns = interval_us * 1000;
    t.count = count;
    if (count > 0)
        t.end_ns = t.start_ns + t.interval_ns * count;
    own.append(t);
    while (own.size() > kKeptTransmissions)
        own.removeFirst();
    writeOwnFile();
}

// Only shortens: a counted test that has already run out (end_ns <= now) keeps its computed end
// and the file is not rewritten.
void RfAir::endTransmission() {
    if (!enabled())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    const qint64 now = nowNs();
    if (own.isEmpty() || own.last().end_ns <= now)
        return;
    own.last().end_ns = now;
    writeOwnFile();
}

// Caller holds mutex. One line per transmission; the first line names the
// writing process.
void RfAir::writeOwnFile() {
    // Written beside and renamed over, so a reader never sees half a file;
    // not synced to disk, which would cost milliseconds per test and buys
    // nothing for a file that lives as long as the board.
    QByteArray text = "pid " + QByteArray::number(::getpid()) + '\n';
    for (const Transmission& t : qAsConst(own))
        text += QByteArray::number(t.start_ns) + ' ' + QByteArray::number(t.end_ns) + ' ' +
                QByteArray::number(t.channel) + ' ' + QByteArray::number(t.phy) + ' ' +
                QByteArray::number(t.interval_ns) + ' ' + QByteArray::number(t.count) + '\n';
    // A fresh file every time, never through a link: a leftover of a killed
    // run (or anything else by that name) is removed first.
    const QByteArray temp = QFile::encodeName(own_file + QStringLiteral(".new"));
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(temp.constData(), flags, 0600);
    // One retry after removing a leftover temp file; any other open failure skips this update and
    // the previous file stays.
    if (fd < 0 && errno == EEXIST && ::unlink(temp.constData()) == 0)
        fd = ::open(temp.constData(), flags, 0600);
    if (fd < 0)
        return;
    // A short write or failed rename removes the temp file, leaving the last complete file in
    // place.
    const bool written = ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
    ::close(fd);
    if (!written || ::rename(temp.constData(), QFile::encodeName(own_file).constData()) != 0)
        ::unlink(temp.constData());
}

// Runs without the mutex because it only reads air_dir and own_file, which are fixed after
// construction. Each file must begin with "pid" and a live process id; lines are read until the
// first one that does not parse as six numbers.
QVector<RfAir::Transmission> RfAir::othersTransmissions() const {
    QVector<Transmission> all;
    const QDir dir(air_dir);
    for (const QString& entry : dir.entryList({QStringLiteral("*.tx")}, QDir::Files)) {
        const QString path = dir.filePath(entry);
        if (path == own_file)
            continue;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        QFile file;
        // Once opened, QFile owns the descriptor and closes it; if the open fails, the descriptor
        // is closed here.
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        QTextStream in(&file);
        QString word;
        qint64 pid = 0;
        in >> word >> pid;
        if (word != QLatin1String("pid") || !processAlive(pid))
            continue;
        for (;;) {
            Transmission t;
            in >> t.start_ns >> t.end_ns >> t.channel >> t.phy >> t.interval_ns >> t.count;
            if (in.status() != QTextStream::Ok)
                break;
            all.append(t);
        }
    }
    return all;
}

// Sums only transmissions on the same channel that the receiver PHY hears; the total is capped at
// 2^30 so it fits an int.
int RfAir::packetsOnAir(int channel, int rx_phy, qint64 from_ns, qint64 to_ns) const {
    if (!enabled())
        return 0;
    qint64 total = 0;
    for (const Transmission& t : othersTransmissions()) {
        if (t.channel == channel && phyHeard(t.phy, rx_phy))
            total += packetsInWindow(t, from_ns, to_ns);
    }
    return static_cast<int>(std::min<qint64>(total, 1 << 30));
}

// Example: 100 packets sent with p = 0.4 gives on average 40, the exact value coming from the
// seeded generator. The p <= 0 and p >= 1 shortcuts draw nothing. The lock is taken only after
// receiveProbability returns, since that locks the same non-recursive mutex, and it serialises use
// of rng.
int RfAir::receivedPackets(int channel, int rx_phy, qint64 from_ns, qint64 to_ns) {
    const int sent = packetsOnAir(channel, rx_phy, from_ns, to_ns);
    const double p = receiveProbability(channel);
    if (sent <= 0 || p <= 0.0)
        return 0;
    if (p >= 1.0)
        return sent;
    std::lock_guard<std::mutex> lock(mutex);
    std::binomial_distribution<int> dist(sent, p);
    return dist(rng);
}

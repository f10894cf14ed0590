// The serial link on real pseudo-terminals: a PtyDevice plays the board.
#include "serial_common/pty_device.h"
#include "serial_port/serial_port_ctrl.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <ctime>
#include <thread>
#include <unistd.h>

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Writes later, from another thread, as a slow board would.
class LateWriter {
public:
    LateWriter(PtyDevice& pty, QByteArray data, int delay_ms)
        : thread([&pty, data = std::move(data), delay_ms] {
              std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
              pty.write(data);
          }) {}
    ~LateWriter() { thread.join(); }

private:
    std::thread thread;
};

} // namespace

class TestSerialPortLink : public QObject {
    Q_OBJECT
private:
    QTemporaryDir port_dir;
    std::unique_ptr<PtyDevice> pty;
    std::unique_ptr<SerialPortCtrl> link;

    // Opens a fresh pair and the link on it.
    bool openLink();
    // Puts exact bytes into the link's receive buffer through the line.
    bool fillBuffer(const QByteArray& bytes);

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void roundTrip();
    void openFailures_data();
    void openFailures();
    void parametersApplyAtOpen();
    void sendRejects();
    void sendFromOtherThreads();
    void sendToStuckDeviceGivesUp();
    void closeAndReopen();

    void readWaitsForLateBytes();
    void readTimeouts_data();
    void readTimeouts();
    void readAt_data();
    void readAt();
    void readAtRejectsAtOnce_data();
    void readAtRejectsAtOnce();
    void readAtTimeoutZeroLooksOnce();
    void readAtSplitFrameAfterGarbage();
    void readAll();
    void clearTo_data();
    void clearTo();

    void receiveBufferCapped();
    void deviceLoss_data();
    void deviceLoss();

    void replyInPieces_data();
    void replyInPieces();
    void streamNeitherLostNorReordered();
    void nextReaderTakesOver();
    void closeEndsWaitingRead();
    void unplugDuringRead_data();
    void unplugDuringRead();
    void virtualPortListed();
    void virtualPortOwnership();
};

bool TestSerialPortLink::openLink() {
    pty = std::make_unique<PtyDevice>();
    if (!pty->open())
        return false;
    link->setPortNum(pty->portName());
    return link->open();
}

bool TestSerialPortLink::fillBuffer(const QByteArray& bytes) {
    link->clearRxBuffer();
    if (!pty->write(bytes))
        return false;
    QElapsedTimer t;
    t.start();
    while (link->rxBufferSize() < bytes.size() && t.elapsed() < 2000)
        QThread::msleep(1);
    return link->rxBufferSize() == bytes.size();
}

void TestSerialPortLink::initTestCase() {
    QVERIFY(port_dir.isValid());
    SerialPortFind::setVirtualPortDir(port_dir.path());
}

void TestSerialPortLink::init() {
    link = std::make_unique<SerialPortCtrl>();
}

void TestSerialPortLink::cleanup() {
    link.reset(); // destroyed open: must neither hang nor crash
    pty.reset();
}

void TestSerialPortLink::roundTrip() {
    QVERIFY(openLink());
    QVERIFY(link->isOpen());
    const QByteArray cmd = hex("01 03 0C 00");
    QVERIFY(link->send(cmd));
    QCOMPARE(pty->read(cmd.size(), 2000), cmd);
    const QByteArray reply = hex("04 0E 04 01 03 0C 00");
    QVERIFY(pty->write(reply));
    const SerialReadResult r = link->read(reply.size(), 2.0);
    QVERIFY(r.ok);
    QCOMPARE(r.data, reply);
    // All 256 byte values pass unchanged both ways (raw line, no translation).
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QVERIFY(link->send(all));
    QCOMPARE(pty->read(all.size(), 2000), all);
    QVERIFY(pty->write(all));
    QCOMPARE(link->read(all.size(), 2.0).data, all);
}

void TestSerialPortLink::openFailures_data() {
    QTest::addColumn<QString>("port");
    QTest::newRow("no port selected") << "";
    QTest::newRow("missing device") << "/dev/does-not-exist-lmq";
    QTest::newRow("not a tty") << "/dev/null";
}

void TestSerialPortLink::openFailures() {
    QFETCH(QString, port);
    link->setPortNum(port);
    QVERIFY(!link->open());
    QVERIFY(!link->isOpen());
    QVERIFY(!link->send("x"));
    QVERIFY(!link->close());
}

void TestSerialPortLink::parametersApplyAtOpen() {
    // (A pseudo-terminal forces 8 data bits without parity, so the line
    // shows only the rate and the stop bits.)
    QVERIFY(link->setParity(2));
    QVERIFY(link->setStopBits(2));
    QVERIFY(link->setDataBits(2));
    QVERIFY(link->setPortRate(9600));
    QVERIFY(openLink());
    PtyDevice::LineSettings s = pty->lineSettings();
    QVERIFY(s.ok);
    QCOMPARE(s.baud, 9600);
    QCOMPARE(s.stop_bits, 2);
    // Changes while open wait for the next open.
    QVERIFY(link->setPortRate(115200));
    QVERIFY(link->setStopBits(0));
    QCOMPARE(pty->lineSettings().baud, 9600);
    QVERIFY(link->open()); // reopens with the stored parameters
    s = pty->lineSettings();
    QCOMPARE(s.baud, 115200);
    QCOMPARE(s.stop_bits, 1);
    // A second link cannot take a port that is in use.
    SerialPortCtrl other;
    other.setPortNum(pty->portName());
    QVERIFY(!other.open());
    QVERIFY(link->isOpen());
}

void TestSerialPortLink::sendRejects() {
    QVERIFY(!link->send(hex("01 02"))); // closed, never opened
    QVERIFY(openLink());
    QVERIFY(!link->send(QByteArray()));
    QVERIFY(link->close());
    QVERIFY(!link->send(hex("01 02")));
    QCOMPARE(pty->readAvailable(), QByteArray());
}

void TestSerialPortLink::sendFromOtherThreads() {
    QVERIFY(openLink());
    std::atomic<int> sent{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                sent += link->send(QByteArray(4, char('a' + t))) ? 1 : 0;
        });
    for (std::thread& w : workers)
        w.join();
    QCOMPARE(sent.load(), 100);
    const QByteArray got = pty->read(400, 3000);
    QCOMPARE(got.size(), 400);
    // Every send arrives whole: the stream is a row of uniform 4-byte blocks.
    int blocks[4] = {};
    for (int i = 0; i < got.size(); i += 4) {
        const QByteArray block = got.mid(i, 4);
        QCOMPARE(block, QByteArray(4, block.at(0)));
        ++blocks[block.at(0) - 'a'];
    }
    for (int n : blocks)
        QCOMPARE(n, 25);
}

// A board that reads nothing fills the line's buffers: the send gives up
// after the time the line needs plus a second, and a close from another
// thread meanwhile waits for it instead of pulling the port away under it.
void TestSerialPortLink::sendToStuckDeviceGivesUp() {
    QVERIFY(link->setPortRate(4000000)); // 2.5 us a character: 1.8 s for 160 KiB
    QVERIFY(openLink());
    const QByteArray big(160 * 1024, 'x');
    std::atomic<bool> closed{false};
    QElapsedTimer t;
    t.start();
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        closed = link->close();
    });
    const bool sent = link->send(big);
    const qint64 took = t.elapsed();
    closer.join();
    QVERIFY(!sent);
    QVERIFY2(took >= 1000 && took < 6000, qPrintable(QString("gave up after %1 ms").arg(took)));
    QVERIFY(closed);
    QVERIFY(!link->isOpen());
    QVERIFY(!link->send(hex("01")));
}

void TestSerialPortLink::closeAndReopen() {
    QVERIFY(openLink());
    QVERIFY(fillBuffer(hex("AA BB")));
    QVERIFY(link->close());
    QVERIFY(!link->isOpen());
    QVERIFY(!link->close());
    QCOMPARE(link->rxBufferSize(), 0);
    QVERIFY(!link->read(1, 0).ok);
    QVERIFY(link->open());
    QVERIFY(pty->write(hex("CC")));
    QCOMPARE(link->read(1, 2.0).data, hex("CC"));
}

void TestSerialPortLink::readWaitsForLateBytes() {
    QVERIFY(openLink());
    QVERIFY(fillBuffer(hex("01 02 03 04 05")));
    LateWriter late(*pty, hex("06 07 08"), 200);
    const SerialReadResult r = link->read(7, 1.0);
    QVERIFY(r.ok);
    QCOMPARE(r.data, hex("01 02 03 04 05 06 07"));
    QCOMPARE(link->readAll().data, hex("08"));
}

void TestSerialPortLink::readTimeouts_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<double>("timeout");
    QTest::addColumn<bool>("ok");
    QTest::newRow("short, waits then fails") << 7 << 0.1 << false;
    QTest::newRow("short, one look") << 7 << 0.0 << false;
    QTest::newRow("enough, one look") << 5 << 0.0 << true;
    QTest::newRow("size zero") << 0 << 0.1 << false;
    QTest::newRow("size negative") << -1 << 0.1 << false;
}

void TestSerialPortLink::readTimeouts() {
    QFETCH(int, size);
    QFETCH(double, timeout);
    QFETCH(bool, ok);
    QVERIFY(openLink());
    const QByteArray bytes = hex("01 02 03 04 05");
    QVERIFY(fillBuffer(bytes));
    const SerialReadResult r = link->read(size, timeout);
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.data, ok ? bytes.left(size) : QByteArray());
    // A failed read leaves what came in the buffer.
    QCOMPARE(link->rxBufferSize(), ok ? bytes.size() - size : bytes.size());
}

void TestSerialPortLink::readAt_data() {
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("rest");
    const QByteArray evt = hex("04 0E");
    QTest::newRow("frame after junk") << hex("00 11 04 0E 04 01 03 0C 00") << evt << 7 << true
                                      << hex("04 0E 04 01 03 0C 00") << QByteArray();
    QTest::newRow("frame then more") << hex("04 0E 04 01 03 0C 00 04 0E") << evt << 7 << true
                                     << hex("04 0E 04 01 03 0C 00") << hex("04 0E");
    QTest::newRow("no head byte") << hex("00 11 22 33 44 55 66 77") << evt << 7 << false << QByteArray()
                                  << QByteArray();
    QTest::newRow("fewer than size") << hex("00 04 0E 04") << evt << 7 << false << QByteArray()
                                     << hex("00 04 0E 04");
    QTest::newRow("head cut by end") << hex("00 11 22 33 44 55 04") << evt << 7 << false << QByteArray()
                                     << hex("04");
    QTest::newRow("incomplete frame kept")
        << hex("00 11 04 0E 04 01 03 0C") << evt << 7 << false << QByteArray() << hex("04 0E 04 01 03 0C");
    QTest::newRow("first byte only matches")
        << hex("04 FF 04 0E 01 02 03") << evt << 4 << true << hex("04 0E 01 02") << hex("03");
    QTest::newRow("first place wins")
        << hex("04 0E 11 04 0E 01 02") << evt << 3 << true << hex("04 0E 11") << hex("04 0E 01 02");
    QTest::newRow("head as long as size")
        << hex("00 5A 02 5A 02") << hex("5A 02") << 2 << true << hex("5A 02") << hex("5A 02");
}

void TestSerialPortLink::readAt() {
    QFETCH(QByteArray, buffer);
    QFETCH(QByteArray, head);
    QFETCH(int, size);
    QFETCH(bool, ok);
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, rest);
    QVERIFY(openLink());
    QVERIFY(fillBuffer(buffer));
    const SerialReadResult r = link->readAt(head, size, 0.1);
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.data, frame);
    QCOMPARE(link->readAll().data, rest);
}

void TestSerialPortLink::readAtRejectsAtOnce_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("size");
    QTest::newRow("head longer than size") << hex("04 0E 04") << 2;
    QTest::newRow("empty head") << QByteArray() << 7;
    QTest::newRow("size zero") << hex("04") << 0;
}

void TestSerialPortLink::readAtRejectsAtOnce() {
    QFETCH(QByteArray, head);
    QFETCH(int, size);
    QVERIFY(openLink());
    const QByteArray bytes = hex("00 04 0E 04 01 03 0C 00");
    QVERIFY(fillBuffer(bytes));
    QElapsedTimer t;
    t.start();
    const SerialReadResult r = link->readAt(head, size, 5.0);
    QVERIFY(!r.ok);
    QVERIFY(r.data.isEmpty());
    QVERIFY2(t.elapsed() < 2000, "a rejected request must not wait for its time-out");
    QCOMPARE(link->rxBufferSize(), bytes.size()); // untouched
}

void TestSerialPortLink::readAtTimeoutZeroLooksOnce() {
    QVERIFY(openLink());
    QVERIFY(fillBuffer(hex("00 04 0E 04 01 03 0C 00")));
    QCOMPARE(link->readAt(hex("04 0E"), 7, 0).data, hex("04 0E 04 01 03 0C 00"));
    // Not enough yet: one look, then failure, although the rest is on its way.
    QVERIFY(fillBuffer(hex("04 0E 04")));
    {
        LateWriter late(*pty, hex("01 03 0C 00"), 1000);
        QElapsedTimer t;
        t.start();
        QVERIFY(!link->readAt(hex("04 0E"), 7, 0).ok);
        QVERIFY(t.elapsed() < 800);
    }
    QTRY_COMPARE_WITH_TIMEOUT(link->rxBufferSize(), 7, 2000);
    QCOMPARE(link->readAt(hex("04 0E"), 7, 0).data, hex("04 0E 04 01 03 0C 00"));
}

void TestSerialPortLink::readAtSplitFrameAfterGarbage() {
    QVERIFY(openLink());
    const QByteArray garbage = pty->injectGarbage(40, 7);
    QCOMPARE(garbage.size(), 40);
    QVERIFY2(!garbage.contains('\x04'), "the seed must give garbage without the head byte");
    const QByteArray frame = hex("04 0E 04 01 03 0C 00");
    // The frame comes in pieces, as a USB adapter delivers it.
    std::thread board([&] { pty->writeSplit(frame, 4, 30); });
    const SerialReadResult r = link->readAt(hex("04 0E"), 7, 2.0);
    board.join();
    QVERIFY(r.ok);
    QCOMPARE(r.data, frame);
    QCOMPARE(link->rxBufferSize(), 0);
}

void TestSerialPortLink::readAll() {
    QVERIFY(openLink());
    SerialReadResult r = link->readAll();
    QVERIFY(!r.ok);
    QVERIFY(r.data.isEmpty());
    QVERIFY(fillBuffer(hex("01 02 03")));
    r = link->readAll();
    QVERIFY(r.ok);
    QCOMPARE(r.data, hex("01 02 03"));
    QVERIFY(!link->readAll().ok);
}

void TestSerialPortLink::clearTo_data() {
    QTest::addColumn<bool>("tail");
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("rest");
    const QByteArray buf = hex("00 5A 02 11 5A 02 22");
    QTest::newRow("to first") << false << buf << hex("5A 02") << hex("5A 02 11 5A 02 22");
    QTest::newRow("to last") << true << buf << hex("5A 02") << hex("5A 02 22");
    QTest::newRow("no hit") << false << buf << hex("5A 03") << buf;
    QTest::newRow("no hit, tail") << true << buf << hex("5A 03") << buf;
    QTest::newRow("pattern longer") << true << hex("5A 02") << hex("5A 02 11") << hex("5A 02");
    QTest::newRow("empty pattern") << false << buf << QByteArray() << buf;
    QTest::newRow("pattern at end") << false << buf << hex("22") << hex("22");
}

void TestSerialPortLink::clearTo() {
    QFETCH(bool, tail);
    QFETCH(QByteArray, buffer);
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, rest);
    QVERIFY(openLink());
    QVERIFY(fillBuffer(buffer));
    if (tail)
        link->clearRxTailTo(pattern);
    else
        link->clearRxBufferTo(pattern);
    QCOMPARE(link->readAll().data, rest);
}

// A board that streams while nobody reads: the buffer keeps the newest 4 MiB,
// and the overflow is told once until the buffer is emptied again.
void TestSerialPortLink::receiveBufferCapped() {
    std::atomic<int> calls{0};
    std::atomic<qint64> dropped{0};
    link->setRxOverflowCallBack([&](qint64 n) {
        dropped = n;
        ++calls;
    });
    QVERIFY(openLink());
    const int limit = SerialPortCtrl::kRxBufferLimit;
    QByteArray stream;
    for (int i = 0; stream.size() < limit + 300000; ++i)
        stream.append(QByteArray::number(i)).append(' ');
    for (int at = 0; at < stream.size(); at += 65536)
        QVERIFY(pty->write(stream.mid(at, 65536)));
    QTRY_VERIFY_WITH_TIMEOUT(link->rxBufferSize() == limit && calls == 1, 10000);
    QVERIFY(dropped > 0);
    QVERIFY(pty->write(QByteArray("tail")));
    QTest::qWait(300);
    const QByteArray kept = link->readAll().data;
    QCOMPARE(kept.size(), limit);
    QVERIFY(kept.endsWith(stream.right(1000) + "tail"));
    QCOMPARE(calls.load(), 1);
    // Emptied: the next overflow is a new one.
    for (int at = 0; at < stream.size(); at += 65536)
        QVERIFY(pty->write(stream.mid(at, 65536)));
    QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 2, 10000);
    QCOMPARE(link->rxBufferSize(), limit);
    link->setRxOverflowCallBack({});
}

void TestSerialPortLink::deviceLoss_data() {
    QTest::addColumn<QString>("callback");
    QTest::newRow("callback closes") << "close";
    QTest::newRow("callback leaves it open") << "keep";
    QTest::newRow("no callback") << "none";
}

void TestSerialPortLink::deviceLoss() {
    QFETCH(QString, callback);
    std::atomic<int> calls{0};
    std::atomic<bool> on_port_thread{false};
    std::atomic<bool> closed_ok{false};
    if (callback != "none")
        link->setSerialDisconnectCallBack([&] {
            on_port_thread = QThread::currentThread()->objectName() == "port_rx_thread";
            if (callback == "close")
                closed_ok = link->close();
            ++calls; // last, so that the checks below see the flags set
        });
    for (int round = 1; round <= 2; ++round) { // once per loss, also after a reopen
        QVERIFY(openLink());
        QVERIFY(fillBuffer(hex("01 02")));
        pty->close(); // unplugged
        QTRY_VERIFY_WITH_TIMEOUT(!link->isOpen(), 3000);
        if (callback != "none") {
            QTRY_COMPARE_WITH_TIMEOUT(calls.load(), round, 3000);
            QVERIFY(on_port_thread);
        }
        QCOMPARE(closed_ok.load(), callback == "close");
        // After the loss the process stays idle: no error flood, no callbacks.
        const double cpu0 = processCpuSeconds();
        QThread::msleep(300);
        const double cpu = processCpuSeconds() - cpu0;
        QVERIFY2(cpu < 0.06, qPrintable(QString("%1 s CPU in 300 ms after the loss").arg(cpu)));
        QCOMPARE(calls.load(), callback == "none" ? 0 : round);
        QVERIFY(!link->isOpen());
        QVERIFY(!link->send(hex("01")));
        QCOMPARE(link->rxBufferSize(), 0);
        closed_ok = false;
    }
}

// A waiting read takes the reply off the line itself: however the board
// delivers it, the read gets exactly its bytes, and what follows stays for
// the next read.
void TestSerialPortLink::replyInPieces_data() {
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<int>("gap_ms");
    const QByteArray reply = hex("04 0E 04 01 03 0C 00");
    QTest::newRow("whole") << QList<QByteArray>{reply} << 0;
    QTest::newRow("byte by byte, with gaps")
        << QList<QByteArray>{hex("04"), hex("0E"), hex("04"), hex("01"), hex("03"), hex("0C"), hex("00")}
        << 15;
    QTest::newRow("split, next event in the last piece")
        << QList<QByteArray>{hex("04 0E 04"), hex("01 03 0C 00 04 FF 02")} << 40;
    QTest::newRow("next event in the same write") << QList<QByteArray>{reply + hex("04 FF 02")} << 0;
}

void TestSerialPortLink::replyInPieces() {
    QFETCH(QList<QByteArray>, parts);
    QFETCH(int, gap_ms);
    QVERIFY(openLink());
    QByteArray all;
    for (const QByteArray& p : parts)
        all += p;
    for (int round = 0; round < 3; ++round) { // also after the port thread has rested
        QVERIFY(link->send(hex("01 03 0C 00")));
        QCOMPARE(pty->read(4, 2000), hex("01 03 0C 00"));
        std::thread board([&] { pty->writeParts(parts, gap_ms); });
        const SerialReadResult r = link->read(7, 3.0);
        board.join();
        QVERIFY(r.ok);
        QCOMPARE(r.data, all.left(7));
        const QByteArray rest = all.mid(7);
        if (!rest.isEmpty())
            QCOMPARE(link->read(rest.size(), 1.0).data, rest);
        QCOMPARE(link->rxBufferSize(), 0);
    }
}

// The port thread and the reading threads share the line: whoever takes
// bytes off it, they reach the buffer once each and in order.
void TestSerialPortLink::streamNeitherLostNorReordered() {
    QVERIFY(openLink());
    QByteArray stream;
    for (int i = 0; stream.size() < 300000; ++i)
        stream.append(QByteArray::number(i)).append(',');
    std::thread board([&] {
        for (int at = 0; at < stream.size(); at += 997) {
            pty->write(stream.mid(at, 997));
            if (at % 16 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    QByteArray got;
    const int sizes[] = {1, 7, 250, 3000, 40000};
    QElapsedTimer t;
    t.start();
    for (int i = 0; got.size() < stream.size() && t.elapsed() < 20000; ++i) {
        const int want = std::min(sizes[i % 5], int(stream.size() - got.size()));
        SerialReadResult r;
        if (i % 7 == 3)
            r = link->readAll();
        else if (i % 11 == 5)
            QThread::msleep(2); // the port thread takes over meanwhile
        else
            r = link->read(want, i % 3 == 0 ? 0.0 : 0.05);
        got += r.data;
    }
    board.join();
    int first_diff = 0;
    while (first_diff < std::min(got.size(), stream.size()) && got.at(first_diff) == stream.at(first_diff))
        ++first_diff;
    QVERIFY2(got == stream, qPrintable(QString("got %1 of %2 bytes, first difference at %3")
                                           .arg(got.size())
                                           .arg(stream.size())
                                           .arg(first_diff)));
}

// A read that waits while another read has the line gets its bytes as soon
// as they come: the line passes to it when the first read ends.
void TestSerialPortLink::nextReaderTakesOver() {
    QVERIFY(openLink());
    SerialReadResult first, second;
    qint64 second_ms = 0;
    std::thread a([&] { first = link->read(7, 3.0); });
    QThread::msleep(50);
    std::thread b([&] {
        QElapsedTimer t;
        t.start();
        second = link->read(3, 3.0);
        second_ms = t.elapsed();
    });
    QThread::msleep(50);
    QVERIFY(pty->write(hex("04 0E 04 01 03 0C 00")));
    QThread::msleep(200);
    QVERIFY(pty->write(hex("AA BB CC")));
    a.join();
    b.join();
    QCOMPARE(first.data, hex("04 0E 04 01 03 0C 00"));
    QCOMPARE(second.data, hex("AA BB CC"));
    QVERIFY2(second_ms < 1500, qPrintable(QString("second read took %1 ms").arg(second_ms)));
}

// A close from another thread does not wait for a read in progress to time
// out, and leaves the port free to open again.
void TestSerialPortLink::closeEndsWaitingRead() {
    QVERIFY(openLink());
    SerialReadResult r{true, {}};
    std::thread reader([&] { r = link->read(7, 1.5); });
    QThread::msleep(200);
    QElapsedTimer t;
    t.start();
    QVERIFY(link->close());
    QVERIFY2(t.elapsed() < 500, qPrintable(QString("close took %1 ms").arg(t.elapsed())));
    reader.join();
    QVERIFY(!r.ok);
    QVERIFY(link->open());
    QVERIFY(pty->write(hex("01 02 03 04 05 06 07")));
    QCOMPARE(link->read(7, 2.0).data, hex("01 02 03 04 05 06 07"));
}

// Unplugged while a read waits, or while nobody reads after a read: the
// loss is handled once, on the port thread, the read fails by its time-out,
// and the process stays idle.
void TestSerialPortLink::unplugDuringRead_data() {
    QTest::addColumn<bool>("reading");
    QTest::newRow("during a read") << true;
    QTest::newRow("idle after a read") << false;
}

void TestSerialPortLink::unplugDuringRead() {
    QFETCH(bool, reading);
    std::atomic<int> calls{0};
    std::atomic<bool> on_port_thread{false};
    link->setSerialDisconnectCallBack([&] {
        on_port_thread = QThread::currentThread()->objectName() == "port_rx_thread";
        ++calls;
    });
    QVERIFY(openLink());
    {
        // The bytes come in pieces while the read waits: the port thread,
        // woken by one of them, finds the line taken and rests.
        std::thread board([&] {
            QThread::msleep(50);
            pty->writeParts({hex("01"), hex("02"), hex("03"), hex("04"), hex("05")}, 20);
        });
        QCOMPARE(link->read(5, 2.0).data, hex("01 02 03 04 05"));
        board.join();
    }
    std::thread unplug([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(reading ? 200 : 0));
        pty->close();
    });
    QElapsedTimer t;
    t.start();
    const SerialReadResult r = reading ? link->read(7, 1.0) : SerialReadResult{};
    const qint64 took = t.elapsed();
    unplug.join();
    QVERIFY(!r.ok);
    QVERIFY2(took < 2500, qPrintable(QString("the read took %1 ms").arg(took)));
    QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 1, 3000);
    QVERIFY(on_port_thread);
    QTRY_VERIFY_WITH_TIMEOUT(!link->isOpen(), 3000);
    const double cpu0 = processCpuSeconds();
    QVERIFY(!link->read(1, 0.3).ok);
    QThread::msleep(100);
    const double cpu = processCpuSeconds() - cpu0;
    QVERIFY2(cpu < 0.06, qPrintable(QString("%1 s CPU in 400 ms after the loss").arg(cpu)));
    QCOMPARE(calls.load(), 1);
    QVERIFY(!link->send(hex("01")));
}

void TestSerialPortLink::virtualPortListed() {
    PtyDevice board;
    QVERIFY(board.open("rf_board"));
    const QString path = port_dir.path() + "/rf_board";
    QCOMPARE(board.publishedPath(), path);
    QCOMPARE(board.portName(), path);
    // Entries that are no ports are left out.
    QVERIFY(QFile::link("/nonexistent/lmq-pty", port_dir.path() + "/stale"));
    QFile plain(port_dir.path() + "/plain_file");
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    SerialPortList list = SerialPortFind::findPortList();
    QCOMPARE(list.count, list.devices.size());
    QCOMPARE(list.names.size(), list.devices.size());
    const int at = list.devices.indexOf(path);
    QVERIFY(at >= 0);
    QCOMPARE(list.names.at(at), QString("rf_board #Virtual serial port"));
    QVERIFY(!list.devices.contains(port_dir.path() + "/stale"));
    QVERIFY(!list.devices.contains(port_dir.path() + "/plain_file"));
    QVERIFY(SerialPortFind::checkPortExist(path));

    // The listed device name opens like any port.
    link->setPortNum(list.devices.at(at));
    QVERIFY(link->open());
    QVERIFY(link->send(hex("A5")));
    QCOMPARE(board.read(1, 2000), hex("A5"));

    // Unpublished on close; a bad name publishes nothing.
    board.close();
    QVERIFY(!QFileInfo(path).isSymLink());
    QVERIFY(!SerialPortFind::checkPortExist(path));
    QVERIFY(!board.open("../escape"));
    QVERIFY(!board.isOpen());
}

// Only live publishers and hand-made links are listed, and only from a folder
// that no other user can write.
void TestSerialPortLink::virtualPortOwnership() {
    PtyDevice board, twin, other;
    QVERIFY(board.open("board"));
    QVERIFY(!twin.open("board")); // the name is taken while its owner lives
    QVERIFY(other.open());        // unpublished pty, as socat makes
    const QString dir = port_dir.path();
    // A killed publisher's link whose pty number now belongs to another pty.
    QVERIFY(QFile::link(other.slavePath(), dir + "/ghost"));
    QFile owner(SerialPortFind::virtualPortOwnerFile(dir + "/ghost"));
    QVERIFY(owner.open(QIODevice::WriteOnly));
    owner.close();
    QVERIFY(QFile::link(other.slavePath(), dir + "/by_hand"));

    QStringList devices = SerialPortFind::findPortList().devices;
    QVERIFY(devices.contains(dir + "/board"));
    QVERIFY(devices.contains(dir + "/by_hand"));
    QVERIFY(!devices.contains(dir + "/ghost"));
    QVERIFY(!QFileInfo(dir + "/ghost").isSymLink()); // cleaned up
    QVERIFY(!owner.exists());

    // A folder others may write is not read at all.
    QVERIFY(QFile::setPermissions(dir, QFile::permissions(dir) | QFile::WriteGroup));
    devices = SerialPortFind::findPortList().devices;
    QVERIFY(!devices.contains(dir + "/board"));
    QVERIFY(QFile::setPermissions(dir, QFile::permissions(dir) & ~QFile::WriteGroup));
    QVERIFY(SerialPortFind::findPortList().devices.contains(dir + "/board"));
    QFile::remove(dir + "/by_hand");

    // The default folder is the user's own.
    SerialPortFind::setVirtualPortDir(QString());
    QCOMPARE(SerialPortFind::virtualPortDir(), QString("/tmp/lmq472x-serial-%1").arg(::getuid()));
    SerialPortFind::setVirtualPortDir(dir);
}

QTEST_GUILESS_MAIN(TestSerialPortLink)
#include "test_serial_port_link.moc"

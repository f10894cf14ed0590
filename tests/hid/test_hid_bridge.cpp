// The virtual HID device folder: a simulated device published by one side
// and listed, opened and driven through the HID link on the other, within
// this process and from the simulator programs in their own processes.
#include "dfu_device/sim_dfu_device.h"
#include "hid_common/hid_bridge_publisher.h"
#include "serial_port/hid_bridge.h"
#include "serial_port/hid_device_control.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Builds a byte array from integer literals, each truncated to a char, so values up to 0xff can be
// written as plain numbers.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// A socket file nobody listens on any more, as a killed publisher leaves.
bool makeDeadSocket(const QString& path) {
    // The address is zero-initialised, so the path copied without its terminator is still followed
    // by a zero byte.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    // Binding creates the socket file; closing without listening or unlinking leaves the file
    // behind with nothing answering on it.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Runs a simulator program until it prints "ready" or its published line.
bool startProgram(QProcess& p, const QString& program, const QStringList& args, const QByteArray& marker) {
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return false;
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Reads merged output in 100 ms slices until the marker appears, ten seconds pass or the
    // program exits; output accumulates, so a marker split across two reads is still found.
    while (!out.contains(marker) && t.elapsed() < 10000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        out += p.readAll();
    }
    return out.contains(marker);
}

void stopProgram(QProcess& p) {
    // A terminate request comes first, and the final check of simulatorPrograms expects the folder
    // emptied after it; kill follows only if the program is still running after five seconds.
    p.terminate();
    if (!p.waitForFinished(5000))
        p.kill();
}

} // namespace

class TestHidBridge : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    QString dir;

private slots:
    void init() {
        // Each test gets a fresh temporary folder; dir names a subfolder that does not exist yet,
        // so publish or prepareDir has to create it.
        tmp = std::make_unique<QTemporaryDir>();
        dir = tmp->path() + "/hid";
    }
    void cleanup() {
        // Clears the folder set by simulatorPrograms before the temporary folder is deleted, so no
        // later test lists through it.
        HidBridge::setDir(QString());
        tmp.reset();
    }

    // Listed with its identity, opened and driven like a real device; a
    // restart ends the session and brings it back under a new path.
    void publishOpenRestart() {
        auto device = std::make_shared<SimDfuDevice>(0x1234, 0x5678);
        device->setProduct("LMQ", "LMQ472x DFU", "SN-1");
        // A short restart_gone_ms lets the restart below complete well within the polling timeouts
        // used after it.
        device->restart_gone_ms = 100;
        HidBridgePublisher publisher(device);
        QString error;
        QVERIFY2(publisher.publish("board", dir, &error), qPrintable(error));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(dir).constData(), &st), 0);
        // publish created the folder with owner-only permissions, 0700.
        QCOMPARE(int(st.st_mode & 0777), 0700);

        HidDeviceControl hid(0x1234, 0x5678, "&MI_02", hidBridgeBackend(dir));
        const QStringList names = hid.findUsbDevice();
        QCOMPARE(names.size(), 1);
        const HidDeviceInfo info = hid.list_ctrl.getIndexDeviceInfo(0);
        QVERIFY(info.is_virtual);
        QCOMPARE(info.serial_number, QString("SN-1"));
        QCOMPARE(info.interface_number, 2);
        // The listed name is the VID, PID and interface prefix, a space, then the socket path
        // followed by '#' and a suffix, which is why '#' is refused in published names.
        QVERIFY(names.first().startsWith("VID_1234&PID_5678&MI_02 " + dir + "/board#"));

        hid.setSelectIndexDevice(0);
        QVERIFY(hid.open_select_device());
        QCOMPARE(publisher.openCount(), 1);
        QCOMPARE(hid.dev_ctrl.reportLength(), 64);
        // The reply starts with the command echoed and the device's app version, and fills a full
        // 64-byte report.
        HidReadResult r = hid.send_and_read(bytes({0x0a, 0x00, 0x01}));
        QCOMPARE(r.status, HidDeviceControl::kReplyOk);
        QCOMPARE(r.data.left(11), bytes({0x0a, 0x00, 0x01}) + device->appVersion());
        QCOMPARE(r.data.size(), 64);

        // Restart: the open handle fails, the board is gone, then back anew.
        r = hid.send_and_read(bytes({0x0a, 0x04, 0x00}));
        // The restart command 0a 04 00 sent just above is still answered; only afterwards does the
        // open handle fail, polled for up to two seconds, and the device is listed again within
        // three seconds under a different path.
        QCOMPARE(r.status, HidDeviceControl::kReplyOk);
        QTRY_COMPARE_WITH_TIMEOUT(hid.dev_ctrl.read_once_package(20).status, HidDeviceControl::kLinkFailed,
                                  2000);
        QTRY_COMPARE_WITH_TIMEOUT(hid.findUsbDevice().size(), 1, 3000);
        QVERIFY(hid.list_ctrl.getIndexDevicePath(0) != info.path);
        // The old path stays unusable, so a caller must list again and open the new one.
        QVERIFY(!hid.dev_ctrl.open(info.path)); // the old appearance
        QVERIFY(hid.dev_ctrl.open(hid.list_ctrl.getIndexDevicePath(0)));
        QCOMPARE(hid.send_and_read(bytes({0x0a, 0x55})).data.left(2), bytes({0x0a, 0x55}));
        hid.close_device();

        publisher.stop();
        // stop removes the socket file, and listing right after finds nothing.
        QVERIFY(!QFileInfo::exists(dir + "/board"));
        QCOMPARE(hid.findUsbDevice().size(), 0);
    }

    // Folders others could tamper with are refused by both sides.
    void unsafeFolders_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("group and others may write") << "wide";
        QTest::newRow("symlink to a folder") << "link";
        QTest::newRow("another user's folder") << "foreign";
        QTest::newRow("a plain file") << "file";
    }
    void unsafeFolders() {
        QFETCH(QString, kind);
        const QString real = tmp->path() + "/real";
        QVERIFY(QDir().mkpath(real));
        // Each kind spoils dir in one way: mode 0777, a symlink to a real folder, owner id 65534,
        // or a regular file; chown to another id must return 0, so that row needs the right to
        // change file owners.
        if (kind == "wide") {
            QVERIFY(QDir().mkpath(dir));
            QCOMPARE(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
        } else if (kind == "link") {
            QVERIFY(QFile::link(real, dir));
        } else if (kind == "foreign") {
            QVERIFY(QDir().mkpath(dir));
            QCOMPARE(::chown(QFile::encodeName(dir).constData(), 65534, 65534), 0);
        } else {
            QVERIFY(QFile(dir).open(QIODevice::WriteOnly));
        }
        auto device = std::make_shared<SimDfuDevice>();
        HidBridgePublisher publisher(device);
        QString error;
        QVERIFY(!publisher.publish("board", dir, &error));
        QVERIFY(!error.isEmpty());
        // checkDir refuses the same folder from the listing side.
        QVERIFY(!HidBridge::checkDir(dir));
        // Sockets stop being listed once the folder turns unsafe.
        if (kind == "wide" || kind == "foreign") {
            // For the two kinds that can be undone, the folder is set back to 0700 and the test's
            // own owner, a device is published and listed, then the folder is spoiled again with
            // the socket still in place; listing must then drop it, so the folder is checked on
            // each enumerate.
            const QByteArray d = QFile::encodeName(dir);
            QCOMPARE(::chmod(d.constData(), 0700), 0);
            QCOMPARE(::chown(d.constData(), ::getuid(), ::getgid()), 0);
            QVERIFY(publisher.publish("board", dir));
            QCOMPARE(hidBridgeBackend(dir)->enumerate(0, 0).size(), 1);
            if (kind == "wide")
                QCOMPARE(::chmod(d.constData(), 0777), 0);
            else
                QCOMPARE(::chown(d.constData(), 65534, 65534), 0);
            QCOMPARE(hidBridgeBackend(dir)->enumerate(0, 0).size(), 0);
        }
    }

    // A dead publisher's socket is skipped and taken over; a live one is not.
    void staleAndBusyNames() {
        // prepareDir creates the folder; a socket file with no listener in it is not listed.
        QVERIFY(HidBridge::prepareDir(dir));
        QVERIFY(makeDeadSocket(dir + "/board"));
        QCOMPARE(hidBridgeBackend(dir)->enumerate(0, 0).size(), 0);

        auto device = std::make_shared<SimDfuDevice>();
        HidBridgePublisher first(device);
        // The first publisher takes over the dead socket's name, while the second finds a live
        // publisher on it and fails with an error mentioning that it is running.
        QVERIFY(first.publish("board", dir));
        QCOMPARE(hidBridgeBackend(dir)->enumerate(0, 0).size(), 1);
        HidBridgePublisher second(std::make_shared<SimDfuDevice>());
        QString error;
        QVERIFY(!second.publish("board", dir, &error));
        QVERIFY(error.contains("running"));
        // Names with a path separator, a '#' or nothing at all are refused, and none of the
        // refusals disturbs the listed device.
        QVERIFY(!second.publish("../escape", dir));
        QVERIFY(!second.publish("a#1", dir));
        QVERIFY(!second.publish("", dir));
        QCOMPARE(hidBridgeBackend(dir)->enumerate(0, 0).size(), 1);
    }

    // The simulator programs in their own processes, reached through the
    // link's default backend, listed after whatever hidapi finds.
    void simulatorPrograms() {
        // Points the link's default backend at dir, so a HidDeviceControl built without a backend
        // also lists sockets here; cleanup resets it.
        HidBridge::setDir(dir);
        QProcess dfu;
        // Started with --count 3 and --serial AB, the DFU simulator publishes three devices,
        // listed with serials AB-1 to AB-3.
        QVERIFY(startProgram(
            dfu, LMQ_SIM_DFU_DEVICE,
            {"--dir", dir, "--count", "3", "--serial", "AB", "--vid", "1234", "--pid", "5678"}, "ready"));
        QProcess rf;
        QVERIFY(startProgram(
            rf, LMQ_SIM_RF_BOARD,
            {"--dir", tmp->path() + "/serial", "--name", "rf", "--hid", "rf-hid", "--hid-dir", dir},
            "USB HID tunnel published"));

        HidDeviceControl hid(0x1234, 0x5678);
        const QStringList names = hid.findUsbDevice();
        QCOMPARE(names.size(), 3);
        QStringList serials;
        for (int i = 0; i < 3; ++i)
            serials << hid.list_ctrl.getIndexDeviceInfo(i).serial_number;
        QCOMPARE(serials, QStringList({"AB-1", "AB-2", "AB-3"}));
        hid.setSelectIndexDevice(1);
        QVERIFY(hid.open_select_device());
        QCOMPARE(hid.send_and_read(bytes({0x0a, 0x55})).data.left(2), bytes({0x0a, 0x55}));
        hid.close_device();

        HidDeviceControl board(0x046D, 0xC077);
        const QStringList boards = board.findUsbDevice();
        QVERIFY(!boards.isEmpty());
        // Virtual devices come after whatever hidapi finds for this VID and PID, so the published
        // RF tunnel is the last entry.
        QVERIFY(boards.last().contains(dir + "/rf-hid#"));
        QVERIFY(board.dev_ctrl.open(board.list_ctrl.getIndexDevicePath(boards.size() - 1)));
        const HidReadResult r = board.send_and_read(bytes({0x0a, 0x00, 0x01}));
        QCOMPARE(r.status, HidDeviceControl::kReplyOk);
        QCOMPARE(r.data.left(3), bytes({0x0a, 0x00, 0x01}));
        board.close_device();

        stopProgram(dfu);
        stopProgram(rf);
        QCOMPARE(hid.findUsbDevice().size(), 0);
        // QDir::System includes socket files, so this checks that both programs left no socket
        // behind once terminated.
        QVERIFY(QDir(dir).entryList(QDir::System | QDir::NoDotAndDotDot).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHidBridge)
#include "test_hid_bridge.moc"

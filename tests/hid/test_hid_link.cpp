// The USB HID link over the simulated backend: naming and filter, padding,
// reply order, draining, device loss and re-enumeration.
#include "hid_common/sim_hid_device.h"
#include "serial_port/hid_device_control.h"

#include <QtTest>
#include <atomic>
#include <thread>

namespace {

// Answers each command 0A cc ... with 0A cc <sequence number>, after
// reply_delay_ms, or not at all when silent.
class EchoDevice : public SimHidDevice {
public:
    using SimHidDevice::SimHidDevice;
    // Delay handed to queueInputReport for each reply; staleReplyDrained raises it above the
    // caller's timeout so the answer comes late.
    std::atomic<int> reply_delay_ms{0};
    // When set, commands get no reply, so reads time out unless the link fails first.
    std::atomic<bool> silent{false};

protected:
    // Reads bytes 0 and 1 directly; commands are padded to the report length before they reach the
    // device, so both exist for the lengths used here.
    void onOutputReport(const QByteArray& report) override {
        if (silent)
            return;
        QByteArray reply;
        // The third byte counts replies from 1 over the device's life, so tests can tell which
        // command an answer belongs to.
        reply.append(report[0]).append(report[1]).append(char(++sequence));
        queueInputReport(reply, reply_delay_ms);
    }

private:
    std::atomic<int> sequence{0};
};

// Builds a device description for the naming rows without any backend; -1 as interface number is
// the Bluetooth row's missing interface.
HidDeviceInfo info(quint16 vid, quint16 pid, int mi, const QString& path) {
    HidDeviceInfo i;
    i.vendor_id = vid;
    i.product_id = pid;
    i.interface_number = mi;
    i.path = path;
    return i;
}

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

} // namespace

// Registers HidDeviceInfo with the meta-type system, which QTest::addColumn needs for a custom
// column type.
Q_DECLARE_METATYPE(HidDeviceInfo)

class TestHidLink : public QObject {
    Q_OBJECT

    std::shared_ptr<SimHidBackend> backend;
    std::shared_ptr<EchoDevice> device;
    std::unique_ptr<HidDeviceControl> hid;

    // One echo device (VID 0x1234, PID 0x5678, interface 2) opened by name.
    void openEcho(int report_length = 64) {
        // The device is added to the backend before the control lists, so exactly one name shows
        // up and is opened by that name.
        device = std::make_shared<EchoDevice>(0x1234, 0x5678, 2, report_length);
        backend->addDevice(device);
        hid = std::make_unique<HidDeviceControl>(0x1234, 0x5678, QStringLiteral("&MI_02"), backend);
        const QStringList names = hid->findUsbDevice();
        QCOMPARE(names.size(), 1);
        QVERIFY(hid->open_name_device(names.first()));
    }

private slots:
    // Each test starts with an empty simulated backend, so devices never carry over between tests.
    void init() { backend = std::make_shared<SimHidBackend>(); }
    void cleanup() {
        hid.reset();
        device.reset();
        backend.reset();
    }

    void naming_data() {
        QTest::addColumn<HidDeviceInfo>("device");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        const HidDeviceInfo mi2 = info(0x046d, 0xc077, 2, QStringLiteral("/dev/hidraw3"));
        const QString mi2_name = QStringLiteral("VID_046D&PID_C077&MI_02 /dev/hidraw3");
        // A name is VID, PID and, when present, a two-digit interface number in upper-case hex,
        // then a space and the path; the filter matches any part of that name regardless of case,
        // and an empty filter matches all.
        QTest::newRow("interface 2, default filter") << mi2 << "&MI_02" << mi2_name << true;
        QTest::newRow("filter in lower case (Windows paths)") << mi2 << "&mi_02" << mi2_name << true;
        QTest::newRow("empty filter lists all") << mi2 << "" << mi2_name << true;
        QTest::newRow("filter on the system path") << mi2 << "hidraw3" << mi2_name << true;
        QTest::newRow("filter on the product ID") << mi2 << "PID_C077" << mi2_name << true;
        QTest::newRow("interface 1") << info(0x046d, 0xc077, 1, "/dev/hidraw2") << "&MI_02"
                                     << "VID_046D&PID_C077&MI_01 /dev/hidraw2" << false;
        // Interface 0x12 prints as MI_12, which does not contain &MI_02.
        QTest::newRow("interface 12 is not interface 2")
            << info(0x0001, 0x0002, 0x12, "/dev/hidraw9") << "&MI_02"
            << "VID_0001&PID_0002&MI_12 /dev/hidraw9" << false;
        // Without an interface number the MI part is left out, so an interface filter can never
        // match.
        QTest::newRow("no interface number (Bluetooth HID)")
            << info(0x046d, 0xb01a, -1, "/dev/hidraw5") << "&MI_02"
            << "VID_046D&PID_B01A /dev/hidraw5" << false;
    }
    void naming() {
        QFETCH(HidDeviceInfo, device);
        QFETCH(QString, filter);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(hidDeviceName(device), name);
        QCOMPARE(hidDeviceMatchesFilter(device, filter), matches);
    }

    // Why an open failed, told apart for the message: nothing connected,
    // nothing matching the settings, a name that is gone, or a listed device.
    void openFailCause_data() {
        QTest::addColumn<int>("devices"); // 0 none, 1 other PID, 2 other interface, 3 the board
        QTest::addColumn<bool>("ask_listed");
        QTest::addColumn<int>("cause");
        using C = HidDeviceList::OpenFailCause;
        // Rows move from no device, through devices the PID or the filter leaves out, to the board
        // itself asked for under a gone name or under its listed name.
        QTest::newRow("nothing connected") << 0 << false << int(C::NoDevice);
        QTest::newRow("other PID only") << 1 << false << int(C::NoMatch);
        QTest::newRow("filter matches nothing") << 2 << false << int(C::NoMatch);
        // The board is listed, but the asked name carries a path that is not; that alone gives
        // NotListed instead of NoMatch.
        QTest::newRow("stored name gone") << 3 << false << int(C::NotListed);
        // Asking about the listed name itself yields NotOpened.
        QTest::newRow("listed but not opened") << 3 << true << int(C::NotOpened);
    }
    void openFailCause() {
        QFETCH(int, devices);
        QFETCH(bool, ask_listed);
        QFETCH(int, cause);
        std::shared_ptr<EchoDevice> dev;
        if (devices == 1)
            dev = std::make_shared<EchoDevice>(0x1234, 0x9999, 2);
        else if (devices == 2)
            dev = std::make_shared<EchoDevice>(0x1234, 0x5678, 0);
        else if (devices == 3)
            dev = std::make_shared<EchoDevice>(0x1234, 0x5678, 2);
        if (dev)
            backend->addDevice(dev);
        HidDeviceList list(backend);
        list.setHidDeviceId(0x1234, 0x5678, QStringLiteral("&MI_02"));
        list.findDevice();
        const QString name =
            ask_listed ? list.getIndexDeviceName(0) : QStringLiteral("VID_1234&PID_5678&MI_02 /gone");
        QCOMPARE(int(list.openFailCause(name)), cause);
        // openFailCause leaves the stored vendor ID and filter as they were set.
        QCOMPARE(list.vendorId(), quint16(0x1234));
        QCOMPARE(list.pathFilter(), QStringLiteral("&MI_02"));
    }

    // Listing applies VID, PID and filter; names, paths and indices agree.
    void listingAndSelection() {
        auto mi2 = std::make_shared<EchoDevice>(0x1234, 0x5678, 2);
        auto mi0 = std::make_shared<EchoDevice>(0x1234, 0x5678, 0);
        auto other = std::make_shared<EchoDevice>(0x1234, 0x9999, 2);
        backend->addDevice(mi2);
        backend->addDevice(mi0);
        backend->addDevice(other);
        // Built with zero IDs and no filter, then configured on list_ctrl directly; the next
        // listing uses those settings.
        HidDeviceControl control(0, 0, QString(), backend);
        control.list_ctrl.setHidDeviceId(0x1234, 0x5678, QStringLiteral("&MI_02"));
        const QStringList names = control.findUsbDevice();
        QCOMPARE(names.size(), 1);
        // findDevice lists again and returns the count; indices, names and paths agree, unknown
        // names give -1, and out-of-range indices give an empty string.
        QCOMPARE(control.list_ctrl.findDevice(), 1);
        QCOMPARE(control.list_ctrl.getIndexDeviceName(0), names[0]);
        QCOMPARE(control.list_ctrl.getIndexDevicePath(0), mi2->info().path);
        QCOMPARE(control.list_ctrl.getNameDeviceIndex(names[0]), 0);
        QCOMPARE(control.list_ctrl.getNameDeviceIndex(QStringLiteral("absent")), -1);
        QCOMPARE(control.list_ctrl.getIndexDeviceName(5), QString());

        // A zero PID with an empty filter lists all three devices of vendor 0x1234.
        control.list_ctrl.setHidDeviceId(0x1234, 0, QString());
        QCOMPARE(control.findUsbDevice().size(), 3);

        control.list_ctrl.setHidDeviceId(0x1234, 0x5678, QStringLiteral("&MI_02"));
        control.findUsbDevice();
        control.setSelectIndexDevice(0);
        QVERIFY(control.check_select());
        QVERIFY(control.open_select_device());
        QVERIFY(control.dev_ctrl.isOpen());
        control.close_device();
        QVERIFY(!control.dev_ctrl.isOpen());

        // After removal the stored selection no longer checks out and cannot be opened, even
        // without listing again.
        backend->removeDevice(mi2);
        QVERIFY(!control.check_select());
        QVERIFY(!control.open_select_device());
    }

    // Short commands go out as full reports, zero padded; over-long ones are refused.
    void padding_data() {
        QTest::addColumn<int>("report_length");
        QTest::addColumn<QByteArray>("cmd");
        QTest::addColumn<bool>("sent");
        // Each accepted command is written as exactly one report of the device's length, command
        // first and zeros after: 2 bytes become 2 plus 62 zeros at 64, or 2 plus 31 zeros at 33.
        QTest::newRow("2 bytes to 64") << 64 << bytes({0x0a, 0x55}) << true;
        QTest::newRow("full 64") << 64 << QByteArray(64, '\x0a') << true;
        QTest::newRow("2 bytes to 33") << 33 << bytes({0x0a, 0x55}) << true;
        // More bytes than the report holds, or none, is refused and nothing reaches the device.
        QTest::newRow("65 bytes refused") << 64 << QByteArray(65, '\x0a') << false;
        QTest::newRow("empty refused") << 64 << QByteArray() << false;
    }
    void padding() {
        QFETCH(int, report_length);
        QFETCH(QByteArray, cmd);
        QFETCH(bool, sent);
        openEcho(report_length);
        QCOMPARE(hid->dev_ctrl.reportLength(), report_length);
        QCOMPARE(hid->dev_ctrl.send_datas(cmd), sent);
        const QList<QByteArray> written = device->writtenReports();
        QCOMPARE(written.size(), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(written[0].size(), report_length);
            QCOMPARE(written[0].left(cmd.size()), cmd);
            QCOMPARE(written[0].mid(cmd.size()), QByteArray(report_length - cmd.size(), '\0'));
        }
    }

    // Replies come in order, with their report ID, and read_datas cuts to n.
    void sendAndReadOrder() {
        openEcho();
        // send_and_read returns the whole 64-byte report; the third byte, 1, marks the first
        // reply.
        HidReadResult r = hid->send_and_read(bytes({0x0a, 0x55}));
        QCOMPARE(r.status, HidDeviceControl::kReplyOk);
        QCOMPARE(r.data.left(3), bytes({0x0a, 0x55, 1}));
        QCOMPARE(r.data.size(), 64);

        // Two commands are sent before any read, and replies 2 and 3 come back in that order.
        QVERIFY(hid->dev_ctrl.send_datas(bytes({0x0a, 0x30, 1})));
        QVERIFY(hid->dev_ctrl.send_datas(bytes({0x0a, 0x31})));
        // read_datas returns exactly 5 bytes and 5 as its status: the three reply bytes plus two
        // padding zeros.
        r = hid->dev_ctrl.read_datas(5, 1000);
        QCOMPARE(r.status, 5);
        QCOMPARE(r.data, bytes({0x0a, 0x30, 2, 0, 0}));
        r = hid->dev_ctrl.read_once_package(1000);
        QCOMPARE(r.status, HidDeviceControl::kReplyOk);
        QCOMPARE(r.data.left(3), bytes({0x0a, 0x31, 3}));

        // With no reply, send_and_read gives kNoReply and a timed-out read_datas gives status 0,
        // unlike the -1 of a lost link.
        device->silent = true;
        QCOMPARE(hid->send_and_read(bytes({0x0a, 0x55}), 30).status, HidDeviceControl::kNoReply);
        QCOMPARE(hid->dev_ctrl.read_datas(4, 10).status, 0);
    }

    // read_datas succeeds only with all n bytes: a longer report is cut, a
    // shorter one is no success.
    void readDatasLength_data() {
        QTest::addColumn<int>("report_length");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("report cut to n") << 64 << 4 << 4 << bytes({0x0a, 0x30, 1, 0});
        QTest::newRow("report exactly n") << 4 << 4 << 4 << bytes({0x0a, 0x30, 1, 0});
        // With a 4-byte report, asking for 5 bytes gives status 0 and no data rather than a short
        // result.
        QTest::newRow("report shorter than n") << 4 << 5 << 0 << QByteArray();
    }
    void readDatasLength() {
        QFETCH(int, report_length);
        QFETCH(int, n);
        QFETCH(int, status);
        QFETCH(QByteArray, data);
        openEcho(report_length);
        QVERIFY(hid->dev_ctrl.send_datas(bytes({0x0a, 0x30})));
        const HidReadResult r = hid->dev_ctrl.read_datas(n, 1000);
        QCOMPARE(r.status, status);
        QCOMPARE(r.data, data);
    }

    // A reply that arrives after its caller gave up is drained and never
    // taken for the answer to the next command.
    void staleReplyDrained() {
        openEcho();
        // The reply to 0x01 is held 60 ms while the caller waits only 10, so it arrives after the
        // caller has given up.
        device->reply_delay_ms = 60;
        QCOMPARE(hid->send_and_read(bytes({0x0a, 0x01}), 10).status, HidDeviceControl::kNoReply);
        QTest::qWait(100); // the late reply to 0x01 is now waiting
        // clear_input returns how many pending reports it threw away, here the single late one.
        QCOMPARE(hid->dev_ctrl.clear_input(10), 1);
        device->reply_delay_ms = 0;
        const HidReadResult r = hid->send_and_read(bytes({0x0a, 0x02}));
        QCOMPARE(r.status, HidDeviceControl::kReplyOk);
        // Sequence 2 shows the answer belongs to 0x02, not to the drained reply to 0x01, which
        // carried 1.
        QCOMPARE(r.data.left(3), bytes({0x0a, 0x02, 2}));
        QCOMPARE(hid->dev_ctrl.clear_input(10), 0);
    }

    // Unplugging during a long read ends it at once with a failure; later
    // calls fail cleanly until the device is opened again.
    void deviceLostMidRead() {
        openEcho();
        // Silent, so the read can only end by the device vanishing, which another thread causes
        // after 50 ms.
        device->silent = true;
        std::thread unplug([this] {
            QThread::msleep(50);
            backend->removeDevice(device);
        });
        QElapsedTimer clock;
        clock.start();
        const HidReadResult r = hid->dev_ctrl.read_once_package(10000);
        unplug.join();
        QCOMPARE(r.status, HidDeviceControl::kLinkFailed);
        // The read was allowed 10 s; finishing under 5 s shows the loss ended it, not the timeout.
        QVERIFY2(clock.elapsed() < 5000, "read kept waiting after the device was gone");
        // Once the device is lost, sending fails and send_and_read reports kLinkFailed; read_datas
        // and clear_input both return -1, and the device is no longer listed.
        QVERIFY(!hid->dev_ctrl.send_datas(bytes({0x0a, 0x55})));
        QCOMPARE(hid->send_and_read(bytes({0x0a, 0x55})).status, HidDeviceControl::kLinkFailed);
        QCOMPARE(hid->dev_ctrl.read_datas(4, 10).status, -1);
        QCOMPARE(hid->dev_ctrl.clear_input(), -1);
        QCOMPARE(hid->findUsbDevice().size(), 0);
    }

    // close() from another thread ends a waiting read.
    void closeInterruptsRead() {
        openEcho();
        // close_device runs on a second thread while this thread is blocked reading; the read must
        // return kLinkFailed and leave the device closed.
        std::thread closer([this] {
            QThread::msleep(50);
            hid->close_device();
        });
        const HidReadResult r = hid->dev_ctrl.read_once_package(10000);
        closer.join();
        QCOMPARE(r.status, HidDeviceControl::kLinkFailed);
        QVERIFY(!hid->dev_ctrl.isOpen());
    }

    // A rebooting device drops off and comes back under a new path; the old
    // open stays dead, a fresh listing and open work.
    void resetAndReappear() {
        openEcho();
        const QString old_name = hid->findUsbDevice().first();
        // The device drops off for 40 ms; waiting 60 ms lets it come back under a new path, and so
        // under a new name.
        device->simulateReset(40);
        QCOMPARE(hid->send_and_read(bytes({0x0a, 0x55})).status, HidDeviceControl::kLinkFailed);
        QCOMPARE(hid->findUsbDevice().size(), 0);
        QTest::qWait(60);
        const QStringList names = hid->findUsbDevice();
        QCOMPARE(names.size(), 1);
        QVERIFY(names.first() != old_name);
        // The handle opened before the reset stays dead even once the device is back; only opening
        // the new name works.
        QVERIFY(!hid->dev_ctrl.send_datas(bytes({0x0a, 0x55})));
        QVERIFY(hid->open_name_device(names.first()));
        QCOMPARE(hid->send_and_read(bytes({0x0a, 0x55})).status, HidDeviceControl::kReplyOk);
    }

    // Frame timing keeps every report and their order.
    void frameTimingKeepsOrder() {
        openEcho();
        // With frame timing on, twenty commands sent back to back each still get a reply, read
        // back in order with sequence numbers 1 to 20.
        device->setFrameTiming(true);
        for (int i = 0; i < 20; ++i)
            QVERIFY(hid->dev_ctrl.send_datas(bytes({0x0a, i})));
        for (int i = 0; i < 20; ++i) {
            const HidReadResult r = hid->dev_ctrl.read_once_package(1000);
            QCOMPARE(r.status, HidDeviceControl::kReplyOk);
            QCOMPARE(r.data.left(3), bytes({0x0a, i, i + 1}));
        }
    }

    void openFailures() {
        // The backend holds no devices, so every open fails, including an empty path, and later
        // I/O on the unopened control reports kLinkFailed.
        HidDeviceControl control(0x1234, 0x5678, QStringLiteral("&MI_02"), backend);
        QVERIFY(!control.open_name_device(QStringLiteral("VID_1234&PID_5678&MI_02 /dev/none")));
        QVERIFY(!control.open_select_device());
        QVERIFY(!control.dev_ctrl.open(QString()));
        QVERIFY(!control.dev_ctrl.open(QStringLiteral("/dev/none")));
        QCOMPARE(control.send_and_read(bytes({0x0a, 0x55})).status, HidDeviceControl::kLinkFailed);
        QCOMPARE(control.dev_ctrl.read_once_package(10).status, HidDeviceControl::kLinkFailed);
    }
};

QTEST_GUILESS_MAIN(TestHidLink)
#include "test_hid_link.moc"

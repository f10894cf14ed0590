// The real hidapi backend on a machine that may have no HID devices at all:
// listing works, opening a missing device fails cleanly.
#include "serial_port/hid_backend.h"
#include "serial_port/hid_device_control.h"
#include "serial_port/hid_report_descriptor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestHidapiBackend : public QObject {
    Q_OBJECT
private slots:
    void enumerateAndOpenMissing() {
        std::shared_ptr<HidBackend> backend = hidapiBackend();
        QVERIFY(backend);
        QCOMPARE(hidapiBackend(), backend); // one library instance per process
        const QList<HidDeviceInfo> all = backend->enumerate(0, 0);
        for (const HidDeviceInfo& info : all)
            QVERIFY(!info.path.isEmpty());
        QString error;
        QVERIFY(!backend->open(QStringLiteral("/dev/hidraw-missing-999"), &error));
        QVERIFY(!error.isEmpty());
    }

    void linkOnHidapi() {
        HidDeviceControl hid(0x1234, 0x5678);
        // Whatever is attached, this made-up ID is not.
        QCOMPARE(hid.findUsbDevice(), QStringList());
        hid.setSelectIndexDevice(0);
        QVERIFY(!hid.check_select());
        QVERIFY(!hid.open_select_device());
        QVERIFY(!hid.dev_ctrl.open(QStringLiteral("/dev/hidraw-missing-999")));
        QCOMPARE(hid.send_and_read(QByteArray("\x0a\x55", 2)).status, HidDeviceControl::kLinkFailed);
        hid.close_device();
    }

    // The USB location of a hidraw node, read from a scratch sysfs tree laid
    // out as the kernel does it (class link into the device tree).
    void usbLocationFromSysfs_data() {
        QTest::addColumn<QString>("device");   // folder of the HID device, below devices/
        QTest::addColumn<QString>("location"); // expected
        QTest::newRow("behind two hubs")
            << "pci0000:00/0000:00:14.0/usb1/1-1/1-1.4/1-1.4.2/1-1.4.2:1.2/0003:046D:C077.0005"
            << "1-1.4.2";
        QTest::newRow("root port") << "pci0000:00/0000:00:14.0/usb3/3-2/3-2:1.0/0003:046D:C077.0001"
                                   << "3-2";
        QTest::newRow("not USB (I2C)") << "platform/i2c-1/i2c-ELAN0001:00/0018:04F3:3140.0002"
                                       << "";
    }
    void usbLocationFromSysfs() {
        QFETCH(QString, device);
        QFETCH(QString, location);
        QTemporaryDir sys;
        QVERIFY(QDir().mkpath(sys.filePath("devices/" + device + "/hidraw/hidraw7")));
        QVERIFY(QDir().mkpath(sys.filePath("class/hidraw/hidraw7")));
        QVERIFY(QFile::link(sys.filePath("devices/" + device), sys.filePath("class/hidraw/hidraw7/device")));
        QCOMPARE(hidrawUsbLocation("/dev/hidraw7", sys.path()), location);
        QCOMPARE(hidrawUsbLocation("/dev/hidraw8", sys.path()), QString()); // no such node
        QCOMPARE(hidrawUsbLocation("/dev/sim-hidraw7", sys.path()), QString());
    }

    // Boards are followed across a restart by serial number when unique,
    // else by location when unique, else not at all.
    void restartTrack_data() {
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<QStringList>("locations");
        QTest::addColumn<QStringList>("tracks"); // describe() of each
        QTest::newRow("distinct serials")
            << QStringList{"A", "B"} << QStringList{"1-1", "1-1"} << QStringList{"serial A", "serial B"};
        QTest::newRow("one serial, two ports") << QStringList{"X", "X"} << QStringList{"1-1", "1-2"}
                                               << QStringList{"location 1-1", "location 1-2"};
        QTest::newRow("twins") << QStringList{"X", "X"} << QStringList{"", ""}
                               << QStringList{"nothing", "nothing"};
        QTest::newRow("two twins, one apart") << QStringList{"X", "X", "Y"} << QStringList{"1-1", "1-1", ""}
                                              << QStringList{"nothing", "nothing", "serial Y"};
        QTest::newRow("no serials") << QStringList{"", ""} << QStringList{"2-1", "2-3"}
                                    << QStringList{"location 2-1", "location 2-3"};
    }
    void restartTrack() {
        QFETCH(QStringList, serials);
        QFETCH(QStringList, locations);
        QFETCH(QStringList, tracks);
        QList<HidDeviceInfo> boards;
        for (int i = 0; i < serials.size(); ++i) {
            HidDeviceInfo d;
            d.product = "LMQ472x DFU";
            d.serial_number = serials[i];
            d.location = locations[i];
            boards << d;
        }
        for (int i = 0; i < boards.size(); ++i) {
            const HidTrack t = hidTrackOf(boards, i);
            QCOMPARE(t.describe(), tracks[i]);
            QVERIFY(t.by == HidTrack::None || t.matches(boards[i]));
        }
        QCOMPARE(boards[0].displayName(), QString::fromUtf8(u8"LMQ472x DFU \u2014 %1 \u2014 %2")
                                              .arg(serials[0].isEmpty() ? "?" : serials[0],
                                                   locations[0].isEmpty() ? "?" : locations[0]));
    }

    void reportDescriptorLength_data() {
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<int>("length");
        // Vendor page, report ID 10: 63-byte input and output reports.
        QTest::newRow("report ID 10, 63 bytes out")
            << QByteArray::fromHex("0600ff0901a101850a0901150026ff007508953f81020902953f9102c0") << 64;
        // No report IDs, 32-byte output report.
        QTest::newRow("no report ID, 32 bytes")
            << QByteArray::fromHex("0600ff0901a10109011500 26ff00750895209102c0") << 32;
        // Two output reports: the longer counts.
        QTest::newRow("two reports") << QByteArray::fromHex(
                                            "0600ff0901a101850175089508910285027508951091 02c0")
                                     << 17;
        QTest::newRow("input only") << QByteArray::fromHex("0600ff0901a101750895408102c0") << 64;
        QTest::newRow("truncated item") << QByteArray::fromHex("0600ff0901a1017508954091") << 64;
        QTest::newRow("empty") << QByteArray() << 64;
        // Hostile sizes: the bit sum must not wrap to a small length.
        // Size 2^31 x count 2^31, four Output items: 2^64 bits, which wraps
        // a 64-bit sum to 0; a last 4-byte item then looked like the length.
        QTest::newRow("wrapping sum")
            << QByteArray::fromHex("7700000080970000008091029102910291027508950491 02") << 64;
        QTest::newRow("huge count") << QByteArray::fromHex("750897ffffff7f9102") << 64;
        QTest::newRow("1024 bytes is the longest") << QByteArray::fromHex("750896ff039102") << 1023;
        QTest::newRow("1024 bytes with ID") << QByteArray::fromHex("8501750896ff039102") << 1024;
        QTest::newRow("1025 bytes") << QByteArray::fromHex("8501750896000491 02") << 64;
        QTest::newRow("deep pushes") << QByteArray(300, '\xa4') + QByteArray::fromHex("750895089102") << 64;
    }
    // The length the link pads commands to: the descriptor's, or 64 when it
    // gives none that is plausible (1..1024 bytes).
    void reportDescriptorLength() {
        QFETCH(QByteArray, descriptor);
        QFETCH(int, length);
        QCOMPARE(hidReportLengthOrDefault(descriptor), length);
    }
};

QTEST_GUILESS_MAIN(TestHidapiBackend)
#include "test_hidapi_backend.moc"

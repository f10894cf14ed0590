// The real hidapi backend on a machine that may have no HID devices at all:
// listing works, opening a missing device fails cleanly.
#include "serial_port/hid_backend.h"
#include "serial_port/hid_device_control.h"
#include "serial_port/hid_report_descriptor.h"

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
        QTest::newRow("input only") << QByteArray::fromHex("0600ff0901a101750895408102c0") << 0;
        QTest::newRow("truncated item") << QByteArray::fromHex("0600ff0901a1017508954091") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void reportDescriptorLength() {
        QFETCH(QByteArray, descriptor);
        QFETCH(int, length);
        QCOMPARE(hidOutputReportLength(descriptor), length);
    }
};

QTEST_GUILESS_MAIN(TestHidapiBackend)
#include "test_hidapi_backend.moc"

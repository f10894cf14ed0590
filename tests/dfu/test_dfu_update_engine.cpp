/*
 * Tests for the firmware update engine, run against simulated DFU devices through
 * DfuEngineFixture. They cover a full download that restarts the device and waits for the new
 * version, downloads that leave DFU mode instead, the points where the host waits for sector
 * reports, packet pacing, device faults, stopping and destroying mid-run, the one-off version and
 * restart functions, the checks before a start, and settings forced into range. Each run is judged
 * by the log headings in order, the end results and progress the fixture collects, and what the
 * simulated device recorded: bytes received, reports, mouse-enable calls and restarts. Images go
 * out in 62-byte packets, and at 256-byte sectors the host waits for a report after a packet that
 * crosses a sector boundary and after the last packet.
 */
#include "config/config.h"
#include "dfu_device/dfu_image_builder.h"
#include "dfu_engine_fixture.h"
#include "fun/fun.h"
#include "gol.h"
#include "language/languge.h"
#include "res/font.h"
#include "version/version.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Log headings of a download that ends by restarting the device, in order. The trailing space in
// "Start device firmware upgrade " is part of the logged text and must match exactly.
const QStringList kRestartFlow = {
    "Open USB",
    "Checking Device Connections",
    "Enter DFU mode",
    "Confirm the firmware upgrade information",
    "Start device firmware upgrade ",
    "Download Firmware program",
    "Download completed, verify the result",
    "Restart the device",
    "Wait for device initialization ...",
};
const QStringList kRestartSuccess = kRestartFlow + QStringList{"Upgrade Success"};
const QStringList kRestartFail = kRestartFlow + QStringList{"Upgrade Fail"};

// Same helper as in the image tests: true only if every byte reached the file.
bool writeFile(const QString& path, const QByteArray& datas) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(datas) == datas.size();
}

} // namespace

class TestDfuUpdateEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fullDownloadWithRestart();
    void leaveDfuModeAfterDownload();
    void sectorReportPoints_data();
    void sectorReportPoints();
    void transWaitSpacing();
    void badDevice_data();
    void badDevice();
    void wrongCrcFails();
    void oldVersionAfterRestartTimesOut();
    void twinRunningTheImageIsNotTaken();
    void stopDuringTransfer();
    void engineDiesDuringRestartWait();
    void readVersionsAndRestartFunctions();
    void programAllowChecks();
    void oneWorkerAtATime();
    void settingsIntoRange_data();
    void settingsIntoRange();
};

// The engine works through the shared gol core, so it is set up once for every case with English
// text, which all heading and log comparisons depend on.
void TestDfuUpdateEngine::initTestCase() {
    gol.initCore(QCoreApplication::instance());
    gol.language->setModel(LGM_EN);
}

// Releases the shared core so later test binaries start clean.
void TestDfuUpdateEngine::cleanupTestCase() {
    gol.reset();
}

void TestDfuUpdateEngine::fullDownloadWithRestart() {
    DfuImageLayout layout;
    layout.img_size = 3000;
    layout.extra_bytes = 3;
    const QByteArray image = buildDfuImage(layout);
    DfuEngineFixture f(image);
    QVERIFY(f.runDownload());
    QCOMPARE(f.overed, QList<bool>{true});
    QCOMPARE(f.headings(), kRestartSuccess);
    QCOMPARE(int(f.engine->dfu_update_status), 1);
    QVERIFY(f.logHas(": => Firmware Information: App"));
    QVERIFY(!f.logHas("Fail"));
    // With the default completed mode the device is restarted once, and afterwards its app version
    // equals the image's version bytes.
    QCOMPARE(f.device->receivedImage(), image);
    QCOMPARE(f.device->restarts(), 1);
    QCOMPARE(f.device->appVersion(), QByteArray::fromHex("0102040308070605"));
    QCOMPARE(f.device->mouseEnableCalls(), QList<int>{0});
    // 3075 bytes: the last packet (3038..3074) crosses 3072, so its report
    // for sector 11 is also the one for the tail.
    QCOMPARE(f.device->sectorReports().size(), 12);
    QCOMPARE(f.progress.last(), 100);
    // After the run the device is closed and the engine is idle, ready for the next start.
    QVERIFY(!f.engine->usb_device_open);
    QCOMPARE(int(f.engine->update_thread_run), int(DfuUpdateEngine::RUN_IDLE));
    // Each result line carries the elapsed time.
    QVERIFY(QRegularExpression(": => Success \\(\\d+\\.\\d{3}s\\)").match(f.logText()).hasMatch());
}

void TestDfuUpdateEngine::leaveDfuModeAfterDownload() {
    DfuEngineFixture f(buildDfuImageOfSize(700));
    // Mode 1 ends with leaving DFU mode instead of a restart, so no wait for a new version
    // follows.
    f.engine->dld_completed_mode = 1;
    f.device->silent_mouse_enable = true; // never answers: both mode changes still pass
    QVERIFY(f.runDownload());
    QCOMPARE(f.overed, QList<bool>{true});
    const QStringList heads = f.headings();
    // From the seventh heading on, the flow differs from the restart flow.
    QCOMPARE(heads.mid(6), (QStringList{"Download completed, verify the result", "Exit DFU mode",
                                        "Upgrade Success", "Close USB"}));
    QCOMPARE(f.device->mouseEnableCalls(), (QList<int>{0, 1}));
    QVERIFY(!f.device->inDfuMode());
    QCOMPARE(f.device->restarts(), 0);
    QVERIFY(!f.logHas("Fail"));
}

void TestDfuUpdateEngine::sectorReportPoints_data() {
    // Sector 0 of 512 bytes is awaited after packet 5, which covers 248..309, so at 310 (0x136);
    // the ninth and last packet ends at 512 (0x200), where sector 1 is awaited. For 300 bytes the
    // crossing packet is also the last and ends at 300 (0x12C); for 100 bytes the second packet
    // ends at 100 (0x64). A misnumbered report fails at the same point as a lost one.
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("lose");
    QTest::addColumn<int>("misnumber");
    QTest::addColumn<QList<int>>("sectors");
    QTest::addColumn<QString>("fail_at");
    // Losing a report shows where the host waited for it: the failure
    // location is the byte count at which it gave up.
    QTest::newRow("300: sector 0 after byte 300") << 300 << -1 << -1 << QList<int>{0} << QString();
    QTest::newRow("300: lose 0") << 300 << 0 << -1 << QList<int>{0} << "0x0000012C";
    QTest::newRow("512: sectors 0 and 1") << 512 << -1 << -1 << QList<int>{0, 1} << QString();
    QTest::newRow("512: lose 0 -> waited at 310") << 512 << 0 << -1 << QList<int>{0} << "0x00000136";
    QTest::newRow("512: lose 1 -> waited at 512") << 512 << 1 << -1 << QList<int>{0, 1} << "0x00000200";
    QTest::newRow("512: misnumbered 0") << 512 << -1 << 0 << QList<int>{0} << "0x00000136";
    QTest::newRow("100: sector 0 after packet 2") << 100 << -1 << -1 << QList<int>{0} << QString();
    QTest::newRow("100: lose 0") << 100 << 0 << -1 << QList<int>{0} << "0x00000064";
}

void TestDfuUpdateEngine::sectorReportPoints() {
    QFETCH(int, size);
    QFETCH(int, lose);
    QFETCH(int, misnumber);
    QFETCH(QList<int>, sectors);
    QFETCH(QString, fail_at);
    DfuEngineFixture f(buildDfuImageOfSize(size));
    QCOMPARE(f.program.file_datas_size, qint64(size));
    f.engine->dld_completed_mode = 1;
    // -1 loses or misnumbers no report.
    f.device->lose_sector = lose;
    f.device->misnumber_sector = misnumber;
    QVERIFY(f.runDownload());
    QCOMPARE(f.device->sectorReports(), sectors);
    // Packets of 62 bytes, the last one shorter.
    const QList<QByteArray> sent = f.device->writtenReports();
    int transfers = 0;
    for (const QByteArray& r : sent)
        transfers += r.at(1) == 0x10 ? 1 : 0;
    if (fail_at.isEmpty()) {
        QCOMPARE(f.overed, QList<bool>{true});
        QCOMPARE(transfers, (size + 61) / 62);
        return;
    }
    // A missing report ends the download with a false result, logs the total size and the byte
    // count where the host gave up, and leaves DFU mode.
    QCOMPARE(f.overed, QList<bool>{false});
    QVERIFY2(f.logHas(QString::asprintf("Total firmware size: 0x%.8X Download failure Location: ", size) +
                      fail_at),
             qPrintable(f.logText()));
    QCOMPARE(f.device->mouseEnableCalls(), (QList<int>{0, 1}));
    QCOMPARE(f.headings().mid(6), (QStringList{"Exit DFU mode", "Upgrade Fail", "Close USB"}));
}

void TestDfuUpdateEngine::transWaitSpacing() {
    DfuEngineFixture f(buildDfuImageOfSize(1000)); // 17 packets, 4 of them await a report
    f.engine->dld_completed_mode = 1;
    f.engine->trans_wait = 5;
    QVERIFY(f.runDownload());
    QCOMPARE(f.overed, QList<bool>{true});
    const QList<qint64> times = f.device->transferTimes();
    QCOMPARE(times.size(), 17);
    // Packets that await no report are followed by at least 5 ms of quiet
    // (a lower bound only: the host may be slower, never faster).
    int paused = 0;
    // Packet i covers bytes 62*i up to 62*(i+1) and awaits a report when those two ends lie in
    // different 256-byte sectors. For 1000 bytes that is i = 4, 8 and 12, so 13 of the 16 gaps
    // checked must be paced. The last packet has no following gap.
    for (int i = 0; i + 1 < times.size(); ++i) {
        const qint64 end = qint64(i + 1) * 62;
        const bool awaits = end / 256 > qint64(i) * 62 / 256;
        if (!awaits) {
            // Transfer times are in nanoseconds: 5 ms is 5000000.
            QVERIFY2(times[i + 1] - times[i] >= 5000000, qPrintable(QString("packet %1").arg(i)));
            ++paused;
        }
    }
    QCOMPARE(paused, 13);
}

void TestDfuUpdateEngine::badDevice_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<int>>("mouse");
    // Where the bar stops: every step that ran counts, a failed one too.
    QTest::addColumn<int>("progress");
    // Each row gives the fault to inject, a line the log must contain once elapsed times are
    // stripped, the mouse-enable calls expected and the final progress value.
    QTest::newRow("garbage") << "garbage"
                             << ": => Unknown device" << QList<int>{} << 0;
    QTest::newRow("late") << "late"
                          << ": => The device does not respond" << QList<int>{} << 0;
    QTest::newRow("absent") << "absent"
                            << ": => The USB device is occupied or does not exist." << QList<int>{} << 0;
    // The device refuses only after DFU mode was entered, so leaving it still adds the call with
    // 1.
    QTest::newRow("refuses image") << "refuse"
                                   << "Confirm the firmware upgrade information\n: => Fail"
                                   << QList<int>{0, 1} << 3;
    // 1 + 1 + 1 + 5, and 90 * 310 / 2000 at the one sector report reached.
    QTest::newRow("vanishes") << "vanish"
                              << "Download failure Location: 0x000001F0" << QList<int>{0} << 21;
}

void TestDfuUpdateEngine::badDevice() {
    QFETCH(QString, fault);
    QFETCH(QString, line);
    QFETCH(QList<int>, mouse);
    DfuEngineFixture f(buildDfuImageOfSize(2000));
    if (fault == "garbage")
        f.device->garbage_replies = true;
    else if (fault == "late")
        f.device->reply_delay_ms = 400;
    else if (fault == "absent")
        f.backend->removeDevice(f.device);
    else if (fault == "refuse")
        f.device->refuse_image = true;
    else if (fault == "vanish")
        f.device->vanish_at_byte = 480;
    QElapsedTimer t;
    t.start();
    QVERIFY(f.runDownload(8000));
    QCOMPARE(f.overed, QList<bool>{false});
    // Elapsed times such as " (1.234s)" are removed so the expected line can span a heading and
    // its result.
    QVERIFY2(f.logText().replace(QRegularExpression(" \\(\\d+\\.\\d+s\\)"), "").contains(line),
             qPrintable(f.logText()));
    QCOMPARE(f.device->mouseEnableCalls(), mouse);
    QTEST(f.progress.last(), "progress");
    QVERIFY(!f.engine->usb_device_open);
    QVERIFY(f.headings().contains("Upgrade Fail"));
    QCOMPARE(int(f.engine->dfu_update_status), -1);
    // A failed connection closes the device before the end is reported;
    // later failures report first and close last.
    const QStringList tail = f.headings().mid(f.headings().size() - 2);
    if (fault == "garbage" || fault == "late")
        QCOMPARE(tail, (QStringList{"Close USB", "Upgrade Fail"}));
    else if (fault != "absent")
        QCOMPARE(tail, (QStringList{"Upgrade Fail", "Close USB"}));
    if (fault == "absent")
        QVERIFY(f.device_finds >= 1); // asked the tab to list again before giving up
}

void TestDfuUpdateEngine::wrongCrcFails() {
    DfuEngineFixture f(buildDfuImageOfSize(900));
    f.device->wrong_crc = true;
    QVERIFY(f.runDownload());
    QCOMPARE(f.overed, QList<bool>{false});
    // Every byte was sent and acknowledged; only the device's CRC answer fails, so no restart
    // follows and DFU mode is left.
    QVERIFY(f.logHas("Download completed, verify the result\n: => Send successfully"));
    QVERIFY(f.logHas(": => Executed failure"));
    QCOMPARE(f.progress.last(), 99); // the failed verification still counts its step
    // The eighth heading onward follows the verification heading at index 6.
    QCOMPARE(f.headings().mid(7), (QStringList{"Exit DFU mode", "Upgrade Fail", "Close USB"}));
    QCOMPARE(f.device->restarts(), 0);
}

void TestDfuUpdateEngine::oldVersionAfterRestartTimesOut() {
    DfuEngineFixture f(buildDfuImageOfSize(600));
    // The device restarts but keeps reporting its old app version, so the wait for the image's
    // version runs out; 15 s leaves room for that wait.
    f.device->keep_old_version = true;
    QVERIFY(f.runDownload(15000));
    QCOMPARE(f.overed, QList<bool>{false});
    QCOMPARE(f.headings(), kRestartFail);
    QVERIFY(f.logHas(": => Timeout failure!"));
    QCOMPARE(f.device->restarts(), 1);
    // The bar restarts at 0 for the wait and climbs to 100.
    const int wait_start = f.progress.lastIndexOf(0);
    QVERIFY(wait_start > 0);
    const QList<int> wait = f.progress.mid(wait_start);
    QVERIFY(wait.size() > 10);
    QVERIFY(std::is_sorted(wait.begin(), wait.end()));
    QCOMPARE(wait.last(), 100);
}

// Two boards with one serial number: the board written keeps its old
// firmware while its twin already runs the image's version. Followed by its
// location, the written board is waited for, and the download fails with
// the reason; the twin never passes for it.
void TestDfuUpdateEngine::twinRunningTheImageIsNotTaken() {
    DfuEngineFixture f(buildDfuImageOfSize(600));
    f.device->setProduct("LMQ", "LMQ472x DFU", "TWIN");
    f.device->setLocation("1-1");
    f.device->keep_old_version = true;
    auto twin = std::make_shared<SimDfuDevice>();
    twin->setProduct("LMQ", "LMQ472x DFU", "TWIN");
    twin->setLocation("1-2");
    // The twin is given zeroed controller bytes and, as its app version, the image's version
    // bytes.
    twin->setVersions(QByteArray(8, '\0'), f.program.dfu_head.ih_ver.toBytes());
    f.backend->addDevice(twin);
    f.hid->findUsbDevice();
    const int written = f.hid->list_ctrl.getNameDeviceIndex(f.hid->selectedDeviceName());
    // The engine follows the written board by its location, so the twin elsewhere can't stand in
    // for it even with the same serial number and the wanted version.
    f.engine->track = hidTrackOf(f.hid->list_ctrl.deviceInfos(), written);
    QCOMPARE(f.engine->track.describe(), QString("location 1-1"));
    QVERIFY(f.runDownload(15000));
    QCOMPARE(f.overed, QList<bool>{false});
    QVERIFY(f.logHas(": => Timeout failure!"));
    QVERIFY2(f.engine->lastReport().reason.startsWith("wrong version after restart"),
             qPrintable(f.engine->lastReport().reason));
    QCOMPARE(twin->restarts(), 0);
}

void TestDfuUpdateEngine::stopDuringTransfer() {
    DfuEngineFixture f(buildDfuImageOfSize(64 * 1024));
    // 64 KiB paced at 1 ms per packet keeps the transfer running long enough to stop it partway.
    f.engine->trans_wait = 1; // about a second of transfer
    QVERIFY(f.engine->startUpdate());
    QElapsedTimer t;
    t.start();
    while (f.device->receivedImage().size() < 2000 && t.elapsed() < 5000)
        f.processFor(2);
    QVERIFY(f.device->receivedImage().size() >= 2000);
    f.engine->stopUpdate();
    // stopUpdate leaves the run state idle as soon as it returns, while the worker still has to
    // finish, which waitWorker then awaits.
    QCOMPARE(int(f.engine->update_thread_run), int(DfuUpdateEngine::RUN_IDLE));
    QVERIFY(f.waitWorker(3000));
    // A stop sends no end result and logs no failure; the device still leaves DFU mode and is
    // closed.
    QVERIFY(f.overed.isEmpty());
    QVERIFY(f.logHas("Stop Upgrade"));
    QVERIFY(!f.logHas("Fail"));
    QCOMPARE(f.headings().mid(f.headings().size() - 3),
             (QStringList{"Stop Upgrade", "Exit DFU mode", "Close USB"}));
    // Headings stand in flow order: their numbers rise one by one.
    QList<int> numbers;
    for (const QString& line : f.log) {
        const auto m = QRegularExpression(QStringLiteral("^(\\d+)\\.")).match(line);
        if (m.hasMatch())
            numbers << m.captured(1).toInt();
    }
    for (int i = 1; i < numbers.size(); ++i)
        QCOMPARE(numbers[i], numbers[i - 1] + 1);
    QVERIFY(f.device->receivedImage().size() < 64 * 1024);
    QCOMPARE(f.device->mouseEnableCalls(), (QList<int>{0, 1}));
    QVERIFY(!f.engine->usb_device_open);
}

void TestDfuUpdateEngine::engineDiesDuringRestartWait() {
    DfuEngineFixture f(buildDfuImageOfSize(300));
    f.device->keep_old_version = true;
    QVERIFY(f.engine->startUpdate());
    QElapsedTimer t;
    t.start();
    while (!f.logHas("Wait for device initialization") && t.elapsed() < 5000)
        f.processFor(5);
    QVERIFY(f.logHas("Wait for device initialization"));
    t.restart();
    // Destroying the engine during the wait for the restarted device must cut that wait short
    // rather than run it out.
    f.engine.reset(); // joins the worker
    QVERIFY2(t.elapsed() < 2000, "the engine must not wait out the ten seconds");
}

void TestDfuUpdateEngine::readVersionsAndRestartFunctions() {
    // An empty image is enough, since the functions here send no firmware.
    DfuEngineFixture f{QByteArray()};
    f.device->setVersions(QByteArray::fromHex("0102040308070605"), QByteArray::fromHex("ab00ffee78563412"));
    QVERIFY(f.runFunction(DfuUpdateEngine::GET_DEV_VERSION_FUN));
    QCOMPARE(f.fun_overed, 1);
    QCOMPARE(f.headings(),
             (QStringList{"Open USB", "Checking Device Connections", "Get Device Version", "Close USB"}));
    const QString text = f.logText();
    QVERIFY(text.contains(": => Read Controller\n"));
    // Each version is printed with its fields in order and the multibyte ones turned from
    // little-endian: 01 02 04 03 08 07 06 05 becomes 0x0102030405060708. Only the app version is
    // then broken down field by field.
    QVERIFY(text.contains(": = => Controller Firmware Version: 0x0102030405060708"));
    QVERIFY(text.contains(": = => App Firmware Version: 0xAB00EEFF12345678"));
    QVERIFY(text.contains(": = => Version Major: 0xAB"));
    QVERIFY(text.contains(": = => Version Revision: 0xEEFF"));
    QVERIFY(text.contains(": = => Version Build Num: 0x12345678"));
    QVERIFY(!text.contains(QRegularExpression("Read App \\(")));

    f.device->garbage_replies = true;
    // Even when the connection check fails, the function still reports its end, so fun_overed
    // keeps counting.
    QVERIFY(f.runFunction(DfuUpdateEngine::GET_DEV_VERSION_FUN));
    QCOMPARE(f.fun_overed, 2);
    QVERIFY(!f.logHas("Get Device Version")); // connection check failed first

    f.device->garbage_replies = false;
    QVERIFY(f.runFunction(DfuUpdateEngine::RESTART_DEVICE_FUN));
    QCOMPARE(f.fun_overed, 3);
    QVERIFY(f.logHas("Restart the device\n: => Success"));
    // The event loop runs for a while before restarts are counted, since the success line is
    // checked before the simulated device records the restart.
    f.processFor(60);
    QCOMPARE(f.device->restarts(), 1);
}

void TestDfuUpdateEngine::programAllowChecks() {
    QTemporaryDir dir;
    const QString path = dir.filePath("fw.bin");
    DfuEngineFixture f{QByteArray()};
    int reloads = 0;
    int asked = 0;
    bool answer = false;
    // The callbacks count reloads and questions; answer picks the reply given to the question
    // about using the program in memory.
    f.engine->program_reloaded = [&] { ++reloads; };
    f.engine->ask_use_program_in_memory = [&] {
        ++asked;
        return answer;
    };
    QVERIFY(!f.engine->checkProgramAllow());
    QVERIFY(f.logHas("No program file is loaded, please load the program file first!"));

    QVERIFY(writeFile(path, buildDfuImageOfSize(500)));
    QVERIFY(f.program.loadProgramFile(path));
    // An unchanged file passes without being loaded again.
    QVERIFY(f.engine->checkStartAllow());
    QCOMPARE(reloads, 0);

    // Changed on disk: loaded again before the download, which then sends the new bytes.
    const QByteArray v2 = buildDfuImageOfSize(800);
    QVERIFY(writeFile(path, v2));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // 3 s past the recorded time makes the change visible even if the rewrite fell in the same
    // second.
    QVERIFY(file.setFileTime(f.program.file_mtime.addSecs(3), QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(f.engine->checkProgramAllow());
    QCOMPARE(reloads, 1);
    QCOMPARE(f.program.file_datas, v2);
    f.engine->dld_completed_mode = 1;
    QVERIFY(f.runDownload());
    QCOMPARE(f.device->receivedImage(), v2);

    // Changed into something that is no image: refused.
    QVERIFY(writeFile(path, "garbage"));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(f.program.file_mtime.addSecs(3), QFileDevice::FileModificationTime));
    file.close();
    // A changed file that fails the image checks is refused, and the holder is left empty.
    QVERIFY(!f.engine->checkProgramAllow());
    QVERIFY(f.logHas("Load failed!"));
    QVERIFY(!f.program.isExist());

    // Gone from disk: the user decides.
    QVERIFY(writeFile(path, v2));
    QVERIFY(f.program.loadProgramFile(path));
    QVERIFY(QFile::remove(path));
    // With the file gone, the user's answer decides: false refuses, true lets the bytes already in
    // memory be used.
    QVERIFY(!f.engine->checkProgramAllow());
    answer = true;
    QVERIFY(f.engine->checkProgramAllow());
    QCOMPARE(asked, 2);

    // The chosen device unplugged: refused after listing once more.
    int relists = 0;
    f.engine->relist_devices = [&] { ++relists; };
    f.backend->removeDevice(f.device);
    // An unplugged device makes the check list devices again once and then refuse.
    QVERIFY(!f.engine->checkDeviceSelect());
    QCOMPARE(relists, 1);
    QVERIFY(f.logHas("No USB device is selected"));
}

void TestDfuUpdateEngine::oneWorkerAtATime() {
    // 20000 bytes keep the worker busy, so the second start and the function land while it runs
    // and are both refused.
    DfuEngineFixture f(buildDfuImageOfSize(20000));
    f.engine->dld_completed_mode = 1;
    QVERIFY(f.engine->startUpdate());
    QVERIFY(!f.engine->startUpdate());
    QVERIFY(!f.engine->startFunction(DfuUpdateEngine::GET_DEV_VERSION_FUN));
    QVERIFY(f.waitWorker(10000));
    QCOMPARE(f.overed, QList<bool>{true});
    QCOMPARE(f.fun_overed, 0);

    // The tab may start the next operation as soon as it hears of the end,
    // while the worker is still closing the device.
    bool next_started = false;
    // The handler starts a function from inside update_overed. The first download's end must
    // already let this succeed even though its worker is still closing the device.
    connect(f.engine.get(), &DfuUpdateEngine::update_overed, this,
            [&] { next_started = f.engine->startFunction(DfuUpdateEngine::GET_DEV_VERSION_FUN); });
    QVERIFY(f.engine->startUpdate());
    QTRY_VERIFY_WITH_TIMEOUT(f.overed.size() == 2, 10000);
    QVERIFY(next_started);
    QVERIFY(f.waitWorker(5000));
    QCOMPARE(f.fun_overed, 1);
    QVERIFY(f.logHas("Get Device Version"));
}

void TestDfuUpdateEngine::settingsIntoRange_data() {
    QTest::addColumn<int>("buff");
    QTest::addColumn<int>("wait");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("want_buff");
    QTest::addColumn<int>("want_wait");
    QTest::addColumn<int>("want_mode");
    QTest::newRow("defaults") << 256 << 0 << 0 << 256 << 0 << 0;
    QTest::newRow("in range") << 1024 << 1000 << 1 << 1024 << 1000 << 1;
    // The box shows 384; the stored 300 stays in use.
    QTest::newRow("between items") << 300 << 5 << 0 << 300 << 5 << 0;
    // Buffer sizes outside the allowed items fall back to 128 rather than to the nearest bound;
    // the wait is clamped to 0..1000, and a mode other than 0 or 1 becomes 0.
    QTest::newRow("too small") << 0 << -1 << 2 << 128 << 0 << 0;
    QTest::newRow("negative") << -256 << 0 << 0 << 128 << 0 << 0;
    QTest::newRow("too large") << 4096 << 1001 << -1 << 128 << 1000 << 0;
}

void TestDfuUpdateEngine::settingsIntoRange() {
    QFETCH(int, buff);
    QFETCH(int, wait);
    QFETCH(int, mode);
    QFETCH(int, want_buff);
    QFETCH(int, want_wait);
    QFETCH(int, want_mode);
    // A separate config file keeps these values away from the real settings.
    FaceConfig cfg(QStringLiteral("dfu_settings_test.temp"));
    QVERIFY(cfg.setIntCfgValue("DFU_BUUF_SIZE", buff));
    QVERIFY(cfg.setIntCfgValue("DFU_TRANS_WAIT", wait));
    QVERIFY(cfg.setIntCfgValue("DFU_COMPLETES_MODE", mode));
    DfuEngineFixture f{QByteArray()};
    f.engine->loadSettings(cfg);
    // loadSettings puts each stored value into range before it becomes the engine's field.
    QCOMPARE(int(f.engine->device_buff_size), want_buff);
    QCOMPARE(int(f.engine->trans_wait), want_wait);
    QCOMPARE(int(f.engine->dld_completed_mode), want_mode);
}

QTEST_GUILESS_MAIN(TestDfuUpdateEngine)
#include "test_dfu_update_engine.moc"

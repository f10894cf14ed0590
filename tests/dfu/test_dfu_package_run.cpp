// The real package: exported from the tab with the built downloader, run as
// its own process against the simulator program: production runs of one and
// four boards, a damaged package that sends nothing, the command line (help
// without a display, refusals that open nothing, picks by serial number),
// boards that share a serial number, and a board that is not a DFU board.
#include "dfu/crc32.h"
#include "dfu/dfu_face_dlg.h"
#include "dfu/dfu_program.h"
#include "dfu/dfu_update_engine.h"
#include "dfu_device/dfu_image_builder.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "serial_port/hid_bridge.h"
#include "test_util.h"
#include "version/version.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestDfuPackageRun : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    // Folder of virtual HID devices shared by the simulators and every package run.
    QString hid_dir;
    QByteArray image;
    QString package;

    // Exports the loaded image from a fresh tab, mode 0: the package is the
    // title's name in the working folder.
    bool exportPackage() {
        DfuFaceDlg dlg;
        dlg.setReflashFaceView();
        if (!dlg.loadProgramFileView(work.filePath("fw.bin"), false))
            return false;
        dlg.form().outputDfuExeBt->click();
        QElapsedTimer t;
        t.start();
        // Waits up to 20 seconds until the worker stops and the export button is enabled again,
        // pumping events so the worker can report back.
        while ((dlg.engine()->isWorkerRunning() || !dlg.form().outputDfuExeBt->isEnabled()) &&
               t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return QFileInfo(package).isExecutable();
    }

    // Runs the package headless against the virtual HID folder with merged output; -100 means it
    // hung past 60 seconds, -101 that it crashed.
    static int runPackage(const QString& path, const QString& dir, QByteArray* out) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(path, {"--headless", "--virtual-hid-dir", dir});
        if (!p.waitForFinished(60000)) {
            p.kill();
            return -100;
        }
        *out = p.readAll();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -101;
    }

    struct Result {
        // The default -100 is left in place when the process times out.
        int code = -100;
        QByteArray out, err;
    };
    // The package as a person runs it from a shell without a display.
    Result runArgs(const QStringList& args, const QString& exe = QString()) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        p.setProcessEnvironment(env);
        p.start(exe.isEmpty() ? package : exe, args);
        Result r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            // Waits once more after the kill so the process is reaped before returning.
            p.waitForFinished();
            return r;
        }
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -101;
        return r;
    }
    QStringList hidArgs(const QStringList& args) const {
        return args + QStringList{"--virtual-hid-dir", hid_dir};
    }

    // A simulator program with its own lines collected.
    struct Sim {
        QProcess p;
        QByteArray said;
        QByteArray lines() {
            said += p.readAll();
            return said;
        }
        // Stops the simulator when the test leaves scope, so a failed check does not leave it
        // running.
        ~Sim() {
            p.terminate();
            p.waitForFinished(5000);
        }
    };
    // Waits up to 10 seconds for the simulator to print its ready marker; false if it never starts
    // or never prints it.
    bool startSim(Sim& sim, const QString& program, const QStringList& args, const char* ready) {
        sim.p.setProcessChannelMode(QProcess::MergedChannels);
        sim.p.start(program, args);
        if (!sim.p.waitForStarted())
            return false;
        QElapsedTimer t;
        t.start();
        while (!sim.lines().contains(ready) && t.elapsed() < 10000)
            sim.p.waitForReadyRead(100);
        return sim.said.contains(ready);
    }
    bool startDfuSim(Sim& sim, const QStringList& args) {
        // A 100 ms restart delay keeps the reboot after flashing short, so the 5-second restart
        // checks have room.
        return startSim(sim, LMQ_SIM_DFU_DEVICE, QStringList{"--dir", hid_dir, "--restart-ms", "100"} + args,
                        "ready");
    }
    // Parses JSON lines output into objects, skipping blank lines such as the one after the final
    // newline.
    static QList<QJsonObject> records(const QByteArray& jsonl) {
        QList<QJsonObject> list;
        for (const QByteArray& line : jsonl.split('\n')) {
            if (!line.trimmed().isEmpty())
                list << QJsonDocument::fromJson(line).object();
        }
        return list;
    }

private slots:
    void initTestCase() {
        QVERIFY(work.isValid());
        // The tab finds the downloader through a relative path, so the working folder must be the
        // temporary one.
        QDir::setCurrent(work.path());
        guiInit(qobject_cast<QApplication*>(QCoreApplication::instance()));
        gol.language->setModel(LGM_EN);
        hid_dir = work.filePath("hid");
        HidBridge::setDir(hid_dir);
        // The build places the downloader in res/file beside the tool; the
        // tab looks for it there relative to the working folder.
        QVERIFY(QDir().mkpath("res/file"));
        QVERIFY(QFile::copy(LMQ472X_DFU, "res/file/" + gol.version->dfu_exe_file));
        // The copy carries the built downloader's permissions so the exported package is
        // executable.
        QFile::setPermissions("res/file/" + gol.version->dfu_exe_file, QFileInfo(LMQ472X_DFU).permissions());
        DfuImageLayout layout;
        layout.major = 3;
        layout.minor = 4;
        layout.build_num = 0x11223344;
        layout.img_size = 20000;
        image = buildDfuImage(layout);
        QVERIFY(writeFile(work.filePath("fw.bin"), image));
        package = work.filePath("LMQ472xDfu");
        QVERIFY(exportPackage());
    }
    void cleanupTestCase() { guiShutdown(); }

    void boards_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("one board") << 1;
        QTest::newRow("four boards") << 4;
    }
    void boards() {
        QFETCH(int, count);
        QProcess sim;
        sim.setProcessChannelMode(QProcess::MergedChannels);
        sim.start(LMQ_SIM_DFU_DEVICE, {"--dir", hid_dir, "--count", QString::number(count), "--serial", "E2E",
                                       "--restart-ms", "100"});
        QVERIFY(sim.waitForStarted());
        QByteArray sim_out;
        // Waits up to 10 seconds for the simulator to say it is ready, keeping its output for
        // later checks.
        QTRY_VERIFY_WITH_TIMEOUT((sim_out += sim.readAll()).contains("ready"), 10000);

        // A damaged package: refused before any board is touched.
        QByteArray bytes = readFile(package);
        // Flips one bit 200 bytes from the end so the package checksum no longer matches.
        bytes[bytes.size() - 200] = char(bytes[bytes.size() - 200] ^ 0x01);
        const QString damaged = work.filePath("damaged");
        QVERIFY(writeFile(damaged, bytes));
        QFile::setPermissions(damaged, QFileInfo(package).permissions());
        QByteArray out;
        QVERIFY(runPackage(damaged, hid_dir, &out) != 0);
        QVERIFY2(out.contains("checksum"), out.constData());
        QTest::qWait(100);
        // No ": open" line from the simulator shows that the damaged package touched no board.
        QVERIFY(!(sim_out += sim.readAll()).contains(": open"));

        // A good run prints one ": OK" line per board.
        QCOMPARE(runPackage(package, hid_dir, &out), 0);
        QCOMPARE(out.count(": OK"), count);
        // Each board's restart line must carry the byte count, the image CRC32 as eight hex digits
        // and the header version in hex.
        const QString crc =
            QStringLiteral("crc32 0x%1").arg(Crc32().calcCrc32(image), 8, 16, QLatin1Char('0'));
        DfuProgram program;
        QVERIFY(program.setAndCheckProgramDatas(image));
        const QString app = "app " + QString::fromLatin1(program.dfu_head.ih_ver.toBytes().toHex());
        // Boards announce "restart 1" after the package exits, so this polls for up to 5 seconds
        // until every board has done so.
        QTRY_VERIFY_WITH_TIMEOUT((sim_out += sim.readAll()).count("restart 1") == count, 5000);
        for (const QByteArray& line : sim_out.split('\n')) {
            if (line.contains("restart 1")) {
                QVERIFY2(line.contains(QString("received %1 ").arg(image.size()).toLatin1()),
                         line.constData());
                QVERIFY2(line.contains(crc.toLatin1()) && line.contains(app.toLatin1()), line.constData());
            }
        }
        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
    }

    // Help and version need no display; a bad command line, a count that is
    // not met, a serial number that is absent: refused before any board is
    // opened. --dry-run opens nothing; --list writes nothing.
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says"); // in standard output or error
        QTest::addColumn<bool>("opens");
        const Version v;
        QTest::newRow("help") << QStringList{"--headless", "--help"} << 0 << "--expect N" << false;
        QTest::newRow("version") << QStringList{"--version"} << 0 << "LMQ472xDfu " + v.calcVersionStr() + "\n"
                                 << false;
        QTest::newRow("unknown option")
            << QStringList{"--headless", "--flash-everything"} << 2 << "flash-everything" << false;
        QTest::newRow("stray argument")
            << QStringList{"--headless", "board"} << 2 << "unexpected argument" << false;
        QTest::newRow("pick without headless")
            << QStringList{"--serial", "PK-1"} << 2 << "need --headless" << false;
        QTest::newRow("expect not met")
            << QStringList{"--headless", "--expect", "3"} << 3 << "expected 3 board(s), found 2" << false;
        QTest::newRow("absent serial")
            << QStringList{"--headless", "--serial", "NOPE"} << 3 << "serial number NOPE" << false;
        QTest::newRow("dry run") << QStringList{"--dry-run", "--expect", "2"} << 0 << "would flash PK-2"
                                 << false;
        // --list opens the boards to read their details, so it is the one row expected to open;
        // --location 1-3.2 narrows it to PK-2.
        QTest::newRow("list") << QStringList{"--list", "--location", "1-3.2"} << 0
                              << QString::fromUtf8(u8"LMQ472x DFU \u2014 PK-2 \u2014 1-3.2") << true;
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        QFETCH(bool, opens);
        Sim sim;
        QVERIFY(startDfuSim(sim, {"--name", "pk", "--count", "2", "--serial", "PK", "--location", "1-3"}));
        const Result r = runArgs(hidArgs(args));
        QVERIFY2(r.code == code, r.out + r.err);
        QVERIFY2((r.out + r.err).contains(says.toUtf8()), r.out + r.err);
        QTest::qWait(100);
        QCOMPARE(sim.lines().contains(": open"), opens);
        // No "restart" line means no board was flashed in any row.
        QVERIFY(!sim.lines().contains("restart"));
    }

    // Two boards with one serial number at two USB locations: each written
    // once and each confirmed by its location; the JSON records say so.
    void sameSerialTwoLocations() {
        Sim sim;
        QVERIFY(startDfuSim(sim, {"--name", "twin", "--count", "2", "--serial", "TWIN", "--same-serial",
                                  "--location", "2-1"}));
        // "--json -" sends records to standard output, so the per-board ": OK" lines are checked
        // on standard error.
        const Result r = runArgs(hidArgs({"--headless", "--json", "-"}));
        QVERIFY2(r.code == 0, r.out + r.err);
        const QList<QJsonObject> recs = records(r.out);
        DfuProgram program;
        QVERIFY(program.setAndCheckProgramDatas(image));
        QCOMPARE(recs.size(), 2);
        QSet<QString> locations;
        for (const QJsonObject& rec : recs) {
            QCOMPARE(rec["serial"].toString(), QString("TWIN"));
            QCOMPARE(rec["result"].toString(), QString("OK"));
            // version_after reads major.minor.revision+build from the image header.
            const DfuProgramHeadVersion v = program.dfu_head.ih_ver;
            QCOMPARE(rec["version_after"].toString(), QString("%1.%2.%3+%4")
                                                          .arg(v.iv_major)
                                                          .arg(v.iv_minor)
                                                          .arg(v.iv_revision)
                                                          .arg(v.iv_build_num));
            QCOMPARE(rec["bytes"].toInt(), image.size());
            QCOMPARE(rec["crc32"].toString(),
                     QString::asprintf("0x%.8X", unsigned(Crc32().calcCrc32(image))));
            locations << rec["location"].toString();
        }
        // The two boards sit under --location 2-1 as 2-1.1 and 2-1.2, and each must appear once.
        QCOMPARE(locations, (QSet<QString>{"2-1.1", "2-1.2"}));
        QCOMPARE(r.err.count(": OK"), 2);
        QTRY_VERIFY_WITH_TIMEOUT(sim.lines().count("restart 1") == 2, 5000);
        QVERIFY(sim.lines().contains("twin-1: restart 1") && sim.lines().contains("twin-2: restart 1"));
        // Waits a little longer to show that neither board was written a second time.
        QTest::qWait(200);
        QVERIFY(!sim.lines().contains("restart 2"));
    }

    // One serial number and no location: nothing tells them apart after the
    // restart, so the run refuses before opening either.
    void sameSerialNoLocation() {
        Sim sim;
        QVERIFY(startDfuSim(
            sim, {"--name", "nl", "--count", "2", "--serial", "NOLOC", "--same-serial", "--location", ""}));
        const Result r = runArgs(hidArgs({"--headless"}));
        QCOMPARE(r.code, 2);
        // Both boards are named in the refusal, so NOLOC appears twice on standard error.
        QVERIFY2(r.err.contains("cannot be told apart") && r.err.count("NOLOC") == 2, r.err);
        QTest::qWait(100);
        QVERIFY(!sim.lines().contains(": open"));
    }

    // --serial flashes that board only; a board that is not a DFU board
    // fails with its reason while the DFU board beside it succeeds.
    void pickAndForeignBoard() {
        Sim sim;
        QVERIFY(startDfuSim(sim, {"--name", "sn", "--count", "2", "--serial", "SN"}));
        // Picking SN-2 flashes that board only; SN-1 must be neither opened nor restarted.
        Result r = runArgs(hidArgs({"--headless", "--serial", "SN-2"}));
        QVERIFY2(r.code == 0, r.out + r.err);
        QCOMPARE(r.out.count(": OK"), 1);
        QVERIFY(r.out.contains("SN-2 sim-sn-2 "));
        QTRY_VERIFY_WITH_TIMEOUT(sim.lines().contains("sn-2: restart 1"), 5000);
        QVERIFY(!sim.lines().contains("sn-1: open") && !sim.lines().contains("sn-1: restart"));

        QTemporaryDir ports;
        Sim rf;
        // An RF board simulator joins the same virtual HID folder, and its marker is the "Ctrl+C"
        // hint.
        QVERIFY(startSim(rf, LMQ_SIM_RF_BOARD,
                         {"--name", "rf", "--dir", ports.path(), "--hid", "rf", "--hid-dir", hid_dir},
                         "Ctrl+C"));
        // Three boards are expected: the two DFU boards succeed and the RF board fails, so the run
        // exits with 1.
        r = runArgs(hidArgs({"--headless", "--expect", "3"}));
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out.count(": OK"), 2);
        QVERIFY2(r.out.contains("RF0001 sim-rf ") && r.out.contains(": FAIL: no DFU answer"), r.out);
    }

    void noPackage() {
        QByteArray out;
        // The bare downloader with nothing appended exits with 2 and says there is no download
        // package.
        QCOMPARE(runPackage(LMQ472X_DFU, hid_dir, &out), 2);
        QVERIFY(out.contains("no download package"));
    }
};

QTEST_MAIN(TestDfuPackageRun)
#include "test_dfu_package_run.moc"

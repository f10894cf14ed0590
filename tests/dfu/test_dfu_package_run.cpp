// The real package: exported from the tab with the built downloader, run as
// its own process in production mode against the simulator program, one
// board and four at once; a damaged package sends nothing.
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
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestDfuPackageRun : public QObject {
    Q_OBJECT

    QTemporaryDir work;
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
        while ((dlg.engine()->isWorkerRunning() || !dlg.form().outputDfuExeBt->isEnabled()) &&
               t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return QFileInfo(package).isExecutable();
    }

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

private slots:
    void initTestCase() {
        QVERIFY(work.isValid());
        QDir::setCurrent(work.path());
        guiInit(qobject_cast<QApplication*>(QCoreApplication::instance()));
        gol.language->setModel(LGM_EN);
        hid_dir = work.filePath("hid");
        HidBridge::setDir(hid_dir);
        // The build places the downloader in res/file beside the tool; the
        // tab looks for it there relative to the working folder.
        QVERIFY(QDir().mkpath("res/file"));
        QVERIFY(QFile::copy(LMQ472X_DFU, "res/file/" + gol.version->dfu_exe_file));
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
        QTRY_VERIFY_WITH_TIMEOUT((sim_out += sim.readAll()).contains("ready"), 10000);

        // A damaged package: refused before any board is touched.
        QByteArray bytes = readFile(package);
        bytes[bytes.size() - 200] = char(bytes[bytes.size() - 200] ^ 0x01);
        const QString damaged = work.filePath("damaged");
        QVERIFY(writeFile(damaged, bytes));
        QFile::setPermissions(damaged, QFileInfo(package).permissions());
        QByteArray out;
        QVERIFY(runPackage(damaged, hid_dir, &out) != 0);
        QVERIFY2(out.contains("checksum"), out.constData());
        QTest::qWait(100);
        QVERIFY(!(sim_out += sim.readAll()).contains(": open"));

        QCOMPARE(runPackage(package, hid_dir, &out), 0);
        QCOMPARE(out.count(": OK"), count);
        const QString crc =
            QStringLiteral("crc32 0x%1").arg(Crc32().calcCrc32(image), 8, 16, QLatin1Char('0'));
        DfuProgram program;
        QVERIFY(program.setAndCheckProgramDatas(image));
        const QString app = "app " + QString::fromLatin1(program.dfu_head.ih_ver.toBytes().toHex());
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

    void noPackage() {
        QByteArray out;
        QCOMPARE(runPackage(LMQ472X_DFU, hid_dir, &out), 2);
        QVERIFY(out.contains("no download package"));
    }
};

QTEST_MAIN(TestDfuPackageRun)
#include "test_dfu_package_run.moc"

// The firmware download tab, offscreen, against simulated boards on a
// simulated HID bus: typing rules, settings and their files, image lines,
// control states, device choice, and every operation including the export.
#include "config/config.h"
#include "dfu/dfu_face_dlg.h"
#include "dfu/dfu_package.h"
#include "dfu/dfu_program.h"
#include "dfu/dfu_update_engine.h"
#include "dfu_device/dfu_image_builder.h"
#include "dfu_device/sim_dfu_device.h"
#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "platform/platform.h"
#include "serial_port/hid_device_control.h"
#include "test_util.h"
#include "version/version.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

const char* const kDfuIntKeys[] = {"DFU_USB_VID",    "DFU_USB_PID",        "DFU_BUUF_SIZE",
                                   "DFU_TRANS_WAIT", "DFU_COMPLETES_MODE", "DFU_EXE_OUT_MODE"};

// Copies every int and string value of a default FaceConfig's Dfu section into the global
// settings, so each test starts from the defaults whatever earlier tests stored.
void resetDfuConfig() {
    const FaceConfig defaults;
    for (const auto& [key, value] : defaults.intSection(CfgArea::Dfu))
        gol.face_cfg->setIntCfgValue(key, value);
    for (const auto& [key, value] : defaults.strSection(CfgArea::Dfu))
        gol.face_cfg->setStrCfgValue(key, value);
}

} // namespace

// Each test gets a fresh backend, board and panel from init and drops them in cleanup; the global
// settings and language are reset in init, while the working folder and image stay for the whole
// run.
class TestDfuFaceDlg : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    std::shared_ptr<SimHidBackend> backend;
    std::shared_ptr<SimDfuDevice> device;
    std::unique_ptr<DfuFaceDlg> dlg;
    QByteArray image;
    QString image_path;

    const Ui_dfuFace& ui() const { return dlg->form(); }
    QString log() const { return ui().plainTextEdit->toPlainText(); }

    // Replacing dlg destroys the old panel, so tests that change stored settings call this again
    // to get a panel built after the change.
    void makePanel() {
        dlg = std::make_unique<DfuFaceDlg>(nullptr, backend);
        dlg->resize(1067, 612);
        dlg->show();
        dlg->setReflashFaceView();
    }
    // Idle means no worker, no download, and the version button enabled again; events are pumped
    // in slices of up to 20 ms until then, or until ms passes.
    bool waitIdle(int ms = 20000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!dlg->engine()->isWorkerRunning() && !dlg->isDownloadRunning() &&
                ui().getVersionBt->isEnabled())
                return true;
        }
        return false;
    }
    void typeInto(QLineEdit* edit, const QString& text) {
        // Key clicks alone do not finish the edit, so editingFinished is emitted by hand to make
        // the panel store the value.
        QTest::keyClicks(edit, text);
        emit edit->editingFinished();
    }

private slots:
    void initTestCase() {
        QVERIFY(work.isValid());
        // The working folder becomes the temporary one, so relative paths such as res/file and the
        // default export target land inside it.
        QDir::setCurrent(work.path());
        guiInit(qobject_cast<QApplication*>(QCoreApplication::instance()));
        image = buildDfuImageOfSize(3000);
        image_path = work.filePath("fw.bin");
        QVERIFY(writeFile(image_path, image));
        // The export copies this stand-in for the downloader.
        QVERIFY(writeFile(work.filePath("res/file/" + gol.version->dfu_exe_file), QByteArray(4096, 'D')));
    }
    // The tests compare English texts, so the language is set back here in case a test switched
    // it.
    void init() {
        gol.language->setModel(LGM_EN);
        resetDfuConfig();
        backend = std::make_shared<SimHidBackend>();
        device = std::make_shared<SimDfuDevice>();
        device->restart_gone_ms = 150;
        backend->addDevice(device);
        makePanel();
    }
    void cleanup() {
        dlg.reset();
        device.reset();
        backend.reset();
    }
    void cleanupTestCase() { guiShutdown(); }

    // Each row types into one field and checks the text shown and the value stored under key; hex
    // fields are stored as numbers, so "1234" is stored as 0x1234 = 4660 and "c0de" as 0xC0DE =
    // 49374.
    void typing_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::newRow("VID five digits") << "vid"
                                         << "12345"
                                         << "1234"
                                         << "DFU_USB_VID"
                                         << "4660";
        // The G is refused, so "12" stays and is stored as 0x12 = 18.
        QTest::newRow("VID G after 12") << "vid"
                                        << "12G"
                                        << "12"
                                        << "DFU_USB_VID"
                                        << "18";
        QTest::newRow("VID cleared") << "vid"
                                     << ""
                                     << ""
                                     << "DFU_USB_VID"
                                     << "0";
        QTest::newRow("PID lower case") << "pid"
                                        << "c0de"
                                        << "c0de"
                                        << "DFU_USB_PID"
                                        << "49374";
        QTest::newRow("interval 100") << "wait"
                                      << "100"
                                      << "100"
                                      << "DFU_TRANS_WAIT"
                                      << "100";
        // The fourth character is refused when it would make 1001, yet "0100" in the next row is
        // kept whole and stored as 100, so the limit is on the value, not the length.
        QTest::newRow("interval 1001") << "wait"
                                       << "1001"
                                       << "100"
                                       << "DFU_TRANS_WAIT"
                                       << "100";
        QTest::newRow("interval 0100") << "wait"
                                       << "0100"
                                       << "0100"
                                       << "DFU_TRANS_WAIT"
                                       << "100";
        // Slash and colon are dropped from the title; the rest is kept in order.
        QTest::newRow("title slash colon") << "title"
                                           << "a/b:c"
                                           << "abc"
                                           << "DFU_OUT_EXE_TITLE"
                                           << "abc";
        // Seventy characters are typed and only the first 64 are kept.
        QTest::newRow("title 70 hanzi") << "title" << QString(70, QChar(0x4E2D)) << QString(64, QChar(0x4E2D))
                                        << "DFU_OUT_EXE_TITLE" << QString(64, QChar(0x4E2D));
        QTest::newRow("title line break") << "title"
                                          << "a\nb"
                                          << "ab"
                                          << "DFU_OUT_EXE_TITLE"
                                          << "ab";
        // Clearing the title restores LMQ472xDfu rather than storing an empty string.
        QTest::newRow("title cleared") << "title"
                                       << ""
                                       << "LMQ472xDfu"
                                       << "DFU_OUT_EXE_TITLE"
                                       << "LMQ472xDfu";
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        // The pair is kept whole after the 127 letters and the b after it is dropped, so this
        // title is not cut between the two halves of a character.
        QTest::newRow("title surrogate pair at the limit")
            << "title" << QString(127, 'a') + emoji + "b" << QString(127, 'a') + emoji << "DFU_OUT_EXE_TITLE"
            << QString(127, 'a') + emoji;
        QTest::newRow("filter line break") << "filter"
                                           << "&MI\n_03"
                                           << "&MI_03"
                                           << "DFU_USB_FILTER"
                                           << "&MI_03";
    }
    void typing() {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        // The edit column picks the widget; any other name falls to the USB filter field.
        QLineEdit* e = edit == "vid"     ? ui().usbVidLineEdit
                       : edit == "pid"   ? ui().usbPidLineEdit
                       : edit == "wait"  ? ui().transWaitLineEdit
                       : edit == "title" ? ui().outExeTitleLineEdit
                                         : ui().usbFilterLineEdit;
        // Select all and Delete empty the field before typing, so the row's text replaces the
        // default.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        for (int i = 0; i < typed.size(); ++i) {
            const QChar c = typed[i];
            // Plain ASCII goes through key events, so the field's input rules see each key; a line
            // break and every other character are inserted directly.
            if (c.unicode() < 0x80 && c != '\n')
                QTest::keyClicks(e, QString(c));
            else if (c.isHighSurrogate())
                e->insert(typed.mid(i++, 2)); // an input method commits the whole character
            else
                e->insert(QString(c)); // typed through an input method, or pasted
        }
        emit e->editingFinished();
        QCOMPARE(e->text(), shown);
        const auto value = gol.face_cfg->getIntCfg(key);
        // getIntCfg yields a value only for int keys; string keys such as the title are read
        // through strCfg, so both compare as text.
        QCOMPARE(value ? QString::number(*value) : gol.face_cfg->strCfg(key), stored);
        // VID and interval are also checked where they are used: the panel's own value and the
        // engine's trans_wait.
        if (key == "DFU_USB_VID")
            QCOMPARE(QString::number(dlg->usbVid()), stored);
        if (key == "DFU_TRANS_WAIT")
            QCOMPARE(QString::number(dlg->engine()->trans_wait), stored);
    }

    // stored goes into the settings before the panel is built; shown is the box's text and used is
    // what the engine receives.
    void buffBox_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("used");
        QTest::newRow("256") << 256 << "256" << 256;
        // A value between items is used as stored, while the box shows 384.
        QTest::newRow("300 between items") << 300 << "384" << 300;
        // A too large, zero or negative value falls back to 128 in both the box and the engine.
        QTest::newRow("2000 too large") << 2000 << "128" << 128;
        QTest::newRow("0") << 0 << "128" << 128;
        QTest::newRow("negative") << -5 << "128" << 128;
    }
    void buffBox() {
        QFETCH(int, stored);
        QFETCH(QString, shown);
        QFETCH(int, used);
        gol.face_cfg->setIntCfgValue(QStringLiteral("DFU_BUUF_SIZE"), stored);
        // A new panel is built so that it starts from the stored value.
        makePanel();
        QCOMPARE(ui().devBuffSizeCBox->count(), 8);
        QCOMPARE(ui().devBuffSizeCBox->itemText(7), QString("1024"));
        QCOMPARE(ui().devBuffSizeCBox->currentText(), shown);
        QCOMPARE(int(dlg->engine()->device_buff_size), used);
        ui().devBuffSizeCBox->setCurrentIndex(3);
        // setCurrentIndex does not raise activated, so it is emitted by hand; item 3 is 512, which
        // reaches both the settings and the engine.
        emit ui().devBuffSizeCBox->activated(3);
        QCOMPARE(gol.face_cfg->intCfg("DFU_BUUF_SIZE"), 512);
        QCOMPARE(int(dlg->engine()->device_buff_size), 512);
    }

    // Size text is KB with at most three decimals and trailing zeros trimmed, plus upper-case hex:
    // 1536/1024 = 1.5 (0x600), 2048 gives 2 (0x800), and 1000/1024 ≈ 0.9766 gives 0.977 (0x3E8).
    void imageLines_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("size_text");
        QTest::newRow("1536") << 1536 << "1.5KB(0x600)";
        QTest::newRow("2048") << 2048 << "2KB(0x800)";
        QTest::newRow("1000") << 1000 << "0.977KB(0x3E8)";
    }
    void imageLines() {
        QFETCH(int, size);
        QFETCH(QString, size_text);
        const QString path = work.filePath(QStringLiteral("img%1.bin").arg(size));
        QVERIFY(writeFile(path, buildDfuImageOfSize(size)));
        QVERIFY(dlg->loadProgramFileView(path, false));
        // A valid image gives seven info lines.
        QCOMPARE(ui().programInfoListWidget->count(), 7);
        const QString second = ui().programInfoListWidget->item(1)->text();
        QVERIFY2(second.contains("Total firmware size: " + size_text), qPrintable(second));
        // The version fields are whatever buildDfuImageOfSize writes into the header; this first
        // line is drawn in QColor(200, 100, 0).
        QVERIFY(ui().programInfoListWidget->item(0)->text().startsWith(
            "Firmware Version: 0x01 (Major), 0x02 (Minor), 0x0304 (Revision), 0x05060708 (Build num)"));
        QCOMPARE(ui().programInfoListWidget->item(0)->foreground().color(), QColor(200, 100, 0));
        QCOMPARE(ui().programInfoListWidget->item(2)->text(), "Hash: " + dlg->program()->pg_hash_str);
        // The settings keep only the file name, while the path field shows the full path.
        QCOMPARE(gol.face_cfg->strCfg("DFU_PG_FILE_PATH"), QFileInfo(path).fileName());
        QCOMPARE(ui().programPathLineEdit->text(), path);
    }

    // Paths that are not regular files fail at once, unread.
    void badImagePaths_data() {
        // Rows cover a missing file, a folder, a named pipe and a character device; reading a pipe
        // would wait for a writer, and reading /dev/zero in full would never end.
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << work.filePath("missing.bin");
        QTest::newRow("folder") << work.path();
        QTest::newRow("pipe") << work.filePath("pipe.bin");
        QTest::newRow("device") << "/dev/zero";
    }
    void badImagePaths() {
        QFETCH(QString, path);
        // Rows share the temporary folder, so the pipe is made only when it is not there yet,
        // since mkfifo fails on an existing name.
        if (path.endsWith("pipe.bin") && !QFileInfo::exists(path))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // A good image is loaded first, so the checks show a refused path clearing the list and
        // the stored path, not just leaving them empty.
        QVERIFY(dlg->loadProgramFileView(image_path, false));
        QVERIFY(!dlg->loadProgramFileView(path, false));
        QCOMPARE(ui().programInfoListWidget->count(), 0);
        QCOMPARE(gol.face_cfg->strCfg("DFU_PG_FILE_PATH"), QString());
    }

    // A name with a line break loads, but is not stored in the one-key-per-line files.
    void imagePathWithLineBreak() {
        // A line break is a legal character in a POSIX file name.
        const QString odd = work.filePath("fw\nodd.bin");
        QVERIFY(writeFile(odd, image));
        QVERIFY(dlg->loadProgramFileView(odd, false));
        QCOMPARE(ui().programInfoListWidget->count(), 7);
        QCOMPARE(gol.face_cfg->strCfg("DFU_PG_FILE_PATH"), QString());
    }

    void configFileRoundTrip() {
        gol.face_cfg->setStrCfgValue("DFU_PG_FILE_PATH", "fw.bin");
        gol.face_cfg->setIntCfgValue("DFU_TRANS_WAIT", 12);
        const QString path = work.filePath("dfu.ini");
        // Keys come out one per line as KEY=value, ints first in section order, then the strings;
        // DFU_USB_DEVICE holds whatever device the panel picked.
        QVERIFY(dlg->saveToConfigFile(path));
        const QByteArray saved = readFile(path);
        QCOMPARE(saved,
                 QByteArray("DFU_USB_VID=1133\nDFU_USB_PID=49271\nDFU_BUUF_SIZE=256\nDFU_TRANS_WAIT=12\n"
                            "DFU_COMPLETES_MODE=0\nDFU_EXE_OUT_MODE=0\nDFU_USB_FILTER=&MI_02\n"
                            "DFU_USB_DEVICE=" +
                            dlg->usbDevice().toUtf8() +
                            "\nDFU_PG_FILE_PATH=fw.bin\nDFU_OUT_EXE_TITLE=LMQ472xDfu\n"));
        // After the reset, every value that appears after opening must come from the file.
        resetDfuConfig();
        // 1 means opened; the refused cases below return -1.
        QCOMPARE(dlg->openFromConfigFile(path), 1);
        QCOMPARE(ui().transWaitLineEdit->text(), QString("12"));
        QCOMPARE(ui().programInfoListWidget->count(), 7); // the image was loaded again
        const QString again = work.filePath("dfu2.ini");
        QVERIFY(dlg->saveToConfigFile(again));
        // Opening and then saving again gives the same bytes.
        QCOMPARE(readFile(again), saved);
    }

    // Refused inputs: bytes that are not UTF-8, a file with no DFU keys (another area's key and an
    // empty key), a folder, and a named pipe.
    void configFileRefused_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kind");
        QTest::newRow("not UTF-8") << QByteArray("DFU_TRANS_WAIT=5\n\xff\xfe") << "file";
        QTest::newRow("no DFU keys") << QByteArray("RF_BAUD=9600\n=5\n") << "file";
        QTest::newRow("a folder") << QByteArray() << "folder";
        QTest::newRow("a pipe") << QByteArray() << "pipe";
    }
    void configFileRefused() {
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        QString path = work.filePath("bad.ini");
        // Removes what an earlier row left behind, so mkfifo can create the name.
        QFile::remove(path);
        if (kind == "file")
            QVERIFY(writeFile(path, content));
        else if (kind == "folder")
            path = work.path();
        else
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QCOMPARE(dlg->openFromConfigFile(path), -1);
        // The first row's file holds DFU_TRANS_WAIT=5, so the reset value 0 shows that a refused
        // file changes nothing, not even keys before the bad bytes.
        QCOMPARE(gol.face_cfg->intCfg("DFU_TRANS_WAIT"), 0);
    }

    // Each row says which of the five widgets setFaceEnable turns off for the mode; the rest stay
    // on.
    void faceEnable_data() {
        QTest::addColumn<int>("mode");
        // device box, buffer box, load, check box, start
        QTest::addColumn<QList<bool>>("switched");
        QTest::newRow("download") << 0 << QList<bool>{true, true, true, true, false};
        QTest::newRow("versions") << 1 << QList<bool>{true, false, false, true, true};
        QTest::newRow("generate") << 2 << QList<bool>{false, true, true, false, true};
        QTest::newRow("restart") << 3 << QList<bool>{true, false, false, true, true};
    }
    void faceEnable() {
        QFETCH(int, mode);
        QFETCH(QList<bool>, switched);
        dlg->setFaceEnable(mode, false);
        const QList<QWidget*> ws = {ui().usbDeviceCBox, ui().devBuffSizeCBox, ui().loadProgramBt,
                                    ui().selOutCheckBox, ui().startUpdateBt};
        for (int i = 0; i < ws.size(); ++i)
            QCOMPARE(ws[i]->isEnabled(), !switched[i]);
        // Whatever the mode, the VID field and the version, restart and export buttons go off,
        // while the title field stays on.
        for (QWidget* w :
             {static_cast<QWidget*>(ui().usbVidLineEdit), static_cast<QWidget*>(ui().getVersionBt),
              static_cast<QWidget*>(ui().restartDeviceBt), static_cast<QWidget*>(ui().outputDfuExeBt)})
            QVERIFY(!w->isEnabled());
        QVERIFY(ui().outExeTitleLineEdit->isEnabled());
        dlg->setFaceEnable(mode, true);
        for (QWidget* w : ws)
            QVERIFY(w->isEnabled());
    }

    // The chosen board, replugged under a new path, is found again by its
    // identity, not silently swapped for the first board in the list.
    void chosenBoardFollowed() {
        // A second board with its own serial, SIM0002, so the two can be told apart.
        auto second = std::make_shared<SimDfuDevice>();
        second->setProduct("LMQ", "LMQ472x DFU", "SIM0002");
        backend->addDevice(second);
        dlg->findUsbDeviceView();
        QCOMPARE(ui().usbDeviceCBox->count(), 2);
        // The list order is not assumed; the row with SIM0002 is picked.
        const int pick = dlg->hid()->list_ctrl.getIndexDeviceInfo(0).serial_number == "SIM0002" ? 0 : 1;
        ui().usbDeviceCBox->setCurrentIndex(pick);
        // Setting the index does not raise activated, so it is emitted to store the choice.
        emit ui().usbDeviceCBox->activated(pick);
        const QString before = dlg->usbDevice();
        QCOMPARE(gol.face_cfg->strCfg("DFU_USB_DEVICE"), before);
        second->simulateReset(0); // back at once, under a new path
        dlg->findUsbDeviceView();
        // usbDevice names the path, so after the reset it differs, while the serial in the
        // selected row is still SIM0002.
        QVERIFY(dlg->usbDevice() != before);
        QCOMPARE(dlg->hid()->list_ctrl.getIndexDeviceInfo(ui().usbDeviceCBox->currentIndex()).serial_number,
                 QString("SIM0002"));
        QCOMPARE(dlg->hid()->selectedDeviceName(), dlg->usbDevice());
        // QTRY_VERIFY pumps events until the message appears or the timeout passes.
        QTRY_VERIFY(log().contains("USB device changed"));
    }

    void versionsAndRestart() {
        ui().getVersionBt->click();
        // Right after the click the button is off, and checkAllowOpen refuses while the worker
        // runs.
        QVERIFY(!ui().getVersionBt->isEnabled());
        QVERIFY(!dlg->checkAllowOpen());
        QVERIFY(waitIdle());
        QVERIFY2(log().contains("Get Device Version") &&
                     log().contains("App Firmware Version: 0x0009000000000001"),
                 qPrintable(log()));
        QVERIFY(dlg->checkAllowOpen());
        ui().restartDeviceBt->click();
        QVERIFY(waitIdle());
        QVERIFY(log().contains("Restart the device"));
        // QTRY_COMPARE waits for the board to count the restart, which may come after the worker
        // ends.
        QTRY_COMPARE(device->restarts(), 1);
    }

    void downloadAndStop() {
        QVERIFY(dlg->loadProgramFileView(image_path, false));
        // A known title lets the test see the titles starting with "[" during progress and the
        // return to "Tool" at the end.
        dlg->window()->setWindowTitle("Tool");
        QList<QString> titles;
        connect(ui().progressBar, &QProgressBar::valueChanged, this,
                [&] { titles << dlg->window()->windowTitle(); });
        ui().startUpdateBt->click();
        QVERIFY(dlg->isDownloadRunning());
        QCOMPARE(ui().startUpdateBt->text(), QString("Stop Upgrade"));
        QVERIFY(!dlg->checkAllowOpen());
        QVERIFY(!ui().loadProgramBt->isEnabled());
        QVERIFY(waitIdle());
        QCOMPARE(ui().updateRetLabel->text(), QString("Upgrade Success"));
        // The board received exactly the file and now reports the image header's version.
        QCOMPARE(device->receivedImage(), image);
        QCOMPARE(device->appVersion(), dlg->program()->dfu_head.ih_ver.toBytes());
        QCOMPARE(ui().startUpdateBt->text(), QString("Start Upgrade"));
        QVERIFY(
            std::any_of(titles.begin(), titles.end(), [](const QString& t) { return t.startsWith("["); }));
        QCOMPARE(dlg->window()->windowTitle(), QString("Tool"));

        // Stop during the transfer.
        device->flash_write_ms = 30;
        ui().startUpdateBt->click();
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("Download Firmware program"), 5000);
        ui().startUpdateBt->click();
        QVERIFY(waitIdle());
        QVERIFY(log().contains("Stop Upgrade"));
        QVERIFY(!log().contains("Upgrade Fail"));
        // A stopped download logs the stop, not a failure, and leaves the board out of DFU mode.
        QVERIFY(!device->inDfuMode());
    }

    void exportBothModes() {
        QVERIFY(dlg->loadProgramFileView(image_path, false));
        // Mode 0: the title's name in the working folder.
        ui().outputDfuExeBt->click();
        QVERIFY(!dlg->checkAllowOpen());
        QVERIFY(waitIdle());
        QVERIFY2(log().contains("Success"), qPrintable(log()));
        const QString written = work.filePath("LMQ472xDfu" + platform::exeSuffix());
        QVERIFY2(log().contains(written), qPrintable(log()));
        // The package parses back to the same image, with settings.language 1 while English is
        // chosen.
        DfuPackageContents c = DfuPackage::parsePackage(readFile(written));
        QVERIFY(c.ok);
        QCOMPARE(c.image, image);
        QCOMPARE(c.settings.language, 1);

        // Mode 1: a path from the save dialog.
        auto* fun = dynamic_cast<FunUi*>(gol.fun.get());
        QVERIFY(fun);
        const QString chosen = work.filePath("out/custom");
        QVERIFY(QDir().mkpath(work.filePath("out")));
        // The save dialog is replaced by a runner that returns a fixed path.
        fun->setDialogRunner([&](bool, const QString&, const QString&, const QString&) { return chosen; });
        // The check box switches to mode 1 and stores the mode at once.
        ui().selOutCheckBox->click();
        QCOMPARE(gol.face_cfg->intCfg("DFU_EXE_OUT_MODE"), 1);
        ui().outputDfuExeBt->click();
        QVERIFY(waitIdle());
        QVERIFY(DfuPackage::parsePackage(readFile(chosen)).ok);

        // The settings file is never overwritten.
        const QString settings = QFileInfo(gol.face_cfg->fileName()).absoluteFilePath();
        QVERIFY(writeFile(settings, "keep"));
        fun->setDialogRunner([&](bool, const QString&, const QString&, const QString&) { return settings; });
        ui().outputDfuExeBt->click();
        QVERIFY(waitIdle());
        QVERIFY(log().contains("Generation failure!"));
        QCOMPARE(readFile(settings), QByteArray("keep"));
        // The runner is dropped so later tests see the normal dialog.
        fun->setDialogRunner(nullptr);
    }

    // The package never replaces what the tab works from: the loaded image
    // (named by the title in the working folder, or a link to it chosen in
    // the dialog) and the configuration file opened in the tab.
    void exportRefusesItsInputs_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("title names the image") << "title";
        QTest::newRow("dialog picks a link to the image") << "link";
        QTest::newRow("dialog picks the opened configuration file") << "ini";
    }
    void exportRefusesItsInputs() {
        QFETCH(QString, how);
        const QString ini = work.filePath("dfu_tab.ini");
        // Saving and then opening the file makes it the configuration the tab has open.
        QVERIFY(dlg->saveToConfigFile(ini));
        QCOMPARE(dlg->openFromConfigFile(ini), 1);
        QVERIFY(dlg->loadProgramFileView(image_path, false));
        const QByteArray ini_bytes = readFile(ini);
        auto* fun = dynamic_cast<FunUi*>(gol.fun.get());
        QVERIFY(fun);
        if (how == "title") {
            // The title is cleared and typed as the image's file name, so mode 0 points at the
            // image itself.
            ui().outExeTitleLineEdit->clear();
            typeInto(ui().outExeTitleLineEdit, QFileInfo(image_path).fileName());
        } else {
            QString chosen = ini;
            if (how == "link") {
                // A symlink to the image; the refusal shows the target is compared after links are
                // resolved.
                chosen = work.filePath("fw-link");
                QFile::remove(chosen);
                QVERIFY(QFile::link(image_path, chosen));
            }
            fun->setDialogRunner(
                [chosen](bool, const QString&, const QString&, const QString&) { return chosen; });
            ui().selOutCheckBox->click();
        }
        ui().outputDfuExeBt->click();
        QVERIFY(waitIdle());
        fun->setDialogRunner(nullptr);
        // Both messages must appear: a generation failure, and the reason that the target would
        // replace an input.
        QVERIFY2(log().contains("Generation failure!") && log().contains("would replace"), qPrintable(log()));
        QCOMPARE(readFile(image_path), image);
        QCOMPARE(readFile(ini), ini_bytes);
        // Removed so the next row saves a fresh file.
        QFile::remove(ini);
    }

    // Installed, a package made under its title goes to the documents
    // folder (the desktop's setting, else home), never the hidden working
    // folder or the one above it.
    void exportInstalledGoesToDocuments_data() {
        QTest::addColumn<bool>("documents_set");
        QTest::newRow("documents folder set") << true;
        QTest::newRow("no documents folder") << false;
    }
    void exportInstalledGoesToDocuments() {
        QFETCH(bool, documents_set);
        QTemporaryDir user;
        // HOME and XDG_CONFIG_HOME point into a temporary folder, so the documents lookup reads
        // only the user-dirs.dirs written here.
        const QByteArray old_home = qgetenv("HOME");
        const QByteArray old_config = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", user.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", user.filePath("config").toUtf8());
        if (documents_set) {
            QVERIFY(
                writeFile(user.filePath("config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/My Files\"\n"));
            QVERIFY(QDir().mkpath(user.filePath("My Files")));
        }
        const QString expected =
            (documents_set ? user.filePath("My Files") : user.path()) + "/LMQ472xDfu" + platform::exeSuffix();
        // With the last argument 2, the value setSelfMode(2) sets below, a title name goes to
        // documents or home; with 1 it goes to the working folder; with the second argument 1 the
        // given path is used unchanged.
        QCOMPARE(DfuFaceDlg::exportTarget("LMQ472xDfu" + platform::exeSuffix(), 0, 2), expected);
        QCOMPARE(DfuFaceDlg::exportTarget("LMQ472xDfu", 0, 1), work.filePath("LMQ472xDfu"));
        QCOMPARE(DfuFaceDlg::exportTarget("/abs/p", 1, 2), QString("/abs/p"));

        QVERIFY(dlg->loadProgramFileView(image_path, false));
        dlg->setSelfMode(2);
        ui().outputDfuExeBt->click();
        QVERIFY(waitIdle());
        // The environment is restored before the checks below, which return from the test on
        // failure.
        qputenv("HOME", old_home);
        // isNull tells an unset variable from an empty one, so the earlier state is put back as it
        // was.
        if (old_config.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", old_config);
        QVERIFY2(log().contains("Success") && log().contains(expected), qPrintable(log()));
        QVERIFY(DfuPackage::parsePackage(readFile(expected)).ok);
        QVERIFY(!QFile::exists(work.filePath("../LMQ472xDfu" + platform::exeSuffix())));
    }

    // A dropped ".bin" loads like the load button; refused while a worker runs.
    void dropImage() {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(image_path)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dlg.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dlg.get(), &drop);
        QCOMPARE(ui().programInfoListWidget->count(), 7);

        // Slow writes keep the download running while the second drag arrives.
        device->flash_write_ms = 30;
        ui().startUpdateBt->click();
        QDragEnterEvent busy(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Acceptance is cleared first, so only the panel could set it.
        busy.ignore();
        QApplication::sendEvent(dlg.get(), &busy);
        QVERIFY(!busy.isAccepted());
        ui().startUpdateBt->click(); // stop
        QVERIFY(waitIdle());
    }

    void textsFollowLanguage() {
        QCOMPARE(ui().getVersionBt->text(), QString("Get Device Version"));
        gol.language->setModel(LGM_CN);
        // reflashFaceView applies the new language's texts; the VID label reads the same in both
        // languages.
        dlg->reflashFaceView();
        QVERIFY(ui().getVersionBt->text() != QString("Get Device Version"));
        QCOMPARE(ui().usbVidlabel->text(), QString("USB VID 0x"));
    }
};

// QTEST_MAIN creates the application object that guiInit casts to QApplication, and runs each slot
// with init and cleanup around it; the moc include is needed because this Q_OBJECT class is
// declared in this file.
QTEST_MAIN(TestDfuFaceDlg)
#include "test_dfu_face_dlg.moc"

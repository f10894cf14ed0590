// The pinout tab's exports through its File-menu entry points and its
// picture save: offered names and folders, extensions, failures that leave
// files alone, a picture independent of the pane, and files identical to
// what lmq-pinout-export writes for the same configuration file.
#include "config/config.h"
#include "dtc_check.h"
#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "pinout/paint_pintout_view.h"
#include "pinout/pinout_paint_dlg.h"
#include "pinout/pointout_dlg.h"
#include "run_tool.h"
#include "splitter/splitter.h"
#include "test_util.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The configuration file of a 48-pin chip with a few functions chosen.
QByteArray iniOf(int chip, const QString& sel, const QString& cfg) {
    // Writes four key=value lines: the chip index, a fixed resource directory, and the two
    // selection strings exactly as given.
    return QString("PIN_CHIP_TYPE=%1\nCHIP_RES_DIR=LUMIQOR\nPINOUT_SEL=%2\nPINS_CFG_SEL=%3\n")
        .arg(chip)
        .arg(sel, cfg)
        .toUtf8();
}

// Runs the export program whose path is compiled in and waits up to 60 seconds. It returns the
// exit code only on a normal exit, and -1 on a timeout, a crash or a failed start.
int runExport(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(LMQ_PINOUT_EXPORT_EXE), args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Returns the layout text of the whole PDF, or an empty string if nothing was written to out.
QString text(const QString& pdf) {
    QString out;
    runTool("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"}, &out);
    return out;
}

// Renders at 60 dpi to prefix.png. Callers use different prefixes so that two renders kept for
// comparison do not overwrite each other.
QImage page(const QString& pdf, int n, const QString& prefix) {
    QString out;
    runTool(
        "pdftoppm",
        {"-r", "60", "-png", "-singlefile", "-f", QString::number(n), "-l", QString::number(n), pdf, prefix},
        &out);
    return QImage(prefix + ".png");
}

} // namespace

class TestPinoutTabOutputs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void noChipWritesNothing();
    void offeredNamesFoldersAndSuffixes();
    void failedWritesLeaveFiles();
    void sameFilesAsTheProgram_data();
    void sameFilesAsTheProgram();
    void pictureIndependentOfPane();
    void failedPictureSave();
    void viewSavesItsPicture_data();
    void viewSavesItsPicture();

private:
    // Queues the answer the next file dialog will return and hands back the path for use in the
    // check.
    QString choose(const QString& path) {
        answers.append(path);
        return path;
    }
    // A new tab is made for each test in init and destroyed in cleanup.
    std::unique_ptr<PointoutDlg> dlg;
    QTemporaryDir tmp;
    // Answers are taken first in, first out. starts and titles record each dialog's start path and
    // title as it is shown.
    QStringList answers;
    QStringList starts;
    QStringList titles;
};

void TestPinoutTabOutputs::initTestCase() {
    guiInit(qobject_cast<QApplication*>(QCoreApplication::instance()));
    auto* fun = dynamic_cast<FunUi*>(gol.fun.get());
    QVERIFY(fun);
    // Dialogs go through this runner, so no real dialog opens. It records the title and start path
    // and returns the next queued answer, or an empty string (a cancel) when the queue is empty.
    fun->setDialogRunner([this](bool, const QString& title, const QString& start, const QString&) {
        titles.append(title);
        starts.append(start);
        return answers.isEmpty() ? QString() : answers.takeFirst();
    });
}

void TestPinoutTabOutputs::init() {
    // Each test starts in English with empty queues and a freshly shown tab.
    gol.language->setModel(LGM_EN);
    answers.clear();
    starts.clear();
    titles.clear();
    dlg = std::make_unique<PointoutDlg>();
    dlg->resize(1200, 800);
    dlg->show();
}

void TestPinoutTabOutputs::cleanup() {
    dlg.reset();
}

void TestPinoutTabOutputs::cleanupTestCase() {
    guiShutdown();
}

// Before the tab has a chip, the exports ask nothing and write nothing.
void TestPinoutTabOutputs::noChipWritesNothing() {
    // An answer is queued, yet starts must stay empty, which proves no dialog was shown.
    choose(tmp.filePath("none.pdf"));
    QCOMPARE(dlg->savePinoutPdfFile("t"), qMakePair(-1, QString()));
    QCOMPARE(dlg->savePinoutOverlayFile("t"), qMakePair(-1, QString()));
    QVERIFY(starts.isEmpty());
    QVERIFY(!dlg->savePinoutReport(tmp.filePath("none.pdf")));
    QVERIFY(!dlg->savePinoutOverlayToFile(tmp.filePath("none.overlay")));
    QVERIFY(!dlg->paint_dlg->setSaveChipPinoutPictrue(tmp.filePath("none.png")));
    // No export may have created any file.
    QVERIFY(QDir(tmp.path()).entryList(QDir::Files).isEmpty());
}

void TestPinoutTabOutputs::offeredNamesFoldersAndSuffixes() {
    dlg->initFaceView();
    QVERIFY(dlg->model().hasChip());
    // The default name is the chip name, an underscore, and the chip type with spaces turned into
    // underscores.
    const QString chip =
        dlg->model().data().chip_name + "_" + QString(dlg->model().data().chip_type).replace(' ', '_');
    QDir().mkpath(tmp.filePath("ov"));
    QDir().mkpath(tmp.filePath("pdf"));
    choose(tmp.filePath("ov/board"));
    // ".overlay" is added to a name that has no suffix, and the result is 1 with the final path.
    QCOMPARE(dlg->savePinoutOverlayFile("Export"), qMakePair(1, tmp.filePath("ov/board.overlay")));
    QCOMPARE(titles.last(), QString("Export"));
    // The overlay dialog offers the chip name followed by "_evb".
    QCOMPARE(QFileInfo(starts.last()).fileName(), chip + "_evb");
    // The PDF dialog starts where the overlay went, until a PDF is saved.
    choose(tmp.filePath("pdf/r.PDF"));
    QCOMPARE(dlg->savePinoutPdfFile("Export"), qMakePair(1, tmp.filePath("pdf/r.PDF")));
    // With no PDF saved yet, the PDF dialog starts in the overlay's folder.
    QCOMPARE(starts.last(), tmp.filePath("ov") + "/" + chip);
    choose(QString());
    // An empty answer is a cancel and gives 0 with no path. The start path has already moved to
    // the folder of the saved r.PDF.
    QCOMPARE(dlg->savePinoutPdfFile("Export"), qMakePair(0, QString()));
    QCOMPARE(starts.last(), tmp.filePath("pdf") + "/" + chip);
    // A suffix given in upper case is accepted and not added a second time.
    choose(tmp.filePath("ov/b2.OVERLAY"));
    QCOMPARE(dlg->savePinoutOverlayFile("Export").second, tmp.filePath("ov/b2.OVERLAY"));
    // The overlay dialog keeps starting in the folder of the last overlay.
    QCOMPARE(starts.last(), tmp.filePath("ov") + "/" + chip + "_evb");
    QVERIFY(QFile::exists(tmp.filePath("pdf/r.PDF")) && QFile::exists(tmp.filePath("ov/b2.OVERLAY")));
}

void TestPinoutTabOutputs::failedWritesLeaveFiles() {
    dlg->initFaceView();
    QVERIFY(writeFile(tmp.filePath("file"), "x"));
    choose(tmp.filePath("file/sub"));
    // "file" is a regular file, so nothing can be created under it. The result is -1, though the
    // path still gets its suffix.
    QCOMPARE(dlg->savePinoutOverlayFile("Export"), qMakePair(-1, tmp.filePath("file/sub.overlay")));
    choose(tmp.filePath("file/sub.pdf"));
    QCOMPARE(dlg->savePinoutPdfFile("Export").first, -1);
    // The blocking file keeps its content after both failed writes.
    QCOMPARE(readFile(tmp.filePath("file")), QByteArray("x"));
}

void TestPinoutTabOutputs::sameFilesAsTheProgram_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("lang");
    QTest::newRow("english") << int(LGM_EN) << "en";
    QTest::newRow("chinese") << int(LGM_CN) << "cn";
}

void TestPinoutTabOutputs::sameFilesAsTheProgram() {
    QFETCH(int, language);
    QFETCH(QString, lang);
    gol.language->setModel(language);
    const QString dir = tmp.filePath("same_" + lang);
    QDir().mkpath(dir);
    // Chip 2 has 48 pins; pins 2..5 on UART0, I2C0 and a timer output,
    // configuration left for the panes to complete.
    dlg->initFaceView();
    QVERIFY(dlg->model().setChipTypeChanged(2) != PinoutModel::CHIP_REFUSED);
    dlg->setResetView();
    // Pins 1 to 5 are set as numbered here, and each selection must be accepted.
    for (const auto& [pin, fun] : {std::pair<int, QString>{1, "UART0_TX"},
                                   {2, "TIMER0_OUT"},
                                   {3, "I2C0_SCL"},
                                   {4, "I2C0_SDA"},
                                   {5, "SPI0_MISO"}})
        QVERIFY(dlg->pinSelectUpdated(pin, fun));
    // The selection the tab built is written into the configuration file with an empty pins
    // configuration, "[]", and loaded back. The tab and the export program then start from the
    // same file.
    const QString sel = gol.face_cfg->strCfg("PINOUT_SEL");
    const QString ini = dir + "/p.ini";
    QVERIFY(writeFile(ini, iniOf(2, sel, "[]")));
    QCOMPARE(dlg->loadConfigFromFile(ini), 1);
    // Lets queued updates run before the tab writes its files.
    QCoreApplication::processEvents();
    QVERIFY(dlg->savePinoutOverlayToFile(dir + "/tab.overlay"));
    QVERIFY(dlg->savePinoutReport(dir + "/tab.pdf"));
    QVERIFY(dlg->paint_dlg->setSaveChipPinoutPictrue(dir + "/tab.png"));
    QCOMPARE(runExport({ini, "--overlay", dir + "/cli.overlay", "--pdf", dir + "/cli.pdf", "--png",
                        dir + "/cli.png", "--lang", lang}),
             0);
    const QByteArray overlay = readFile(dir + "/tab.overlay");
    // 0xf42400 is 16000000, so the overlay's decimal freq and the compiled tree's hexadecimal form
    // give the same value.
    QVERIFY(overlay.contains("&i2c0 {") && overlay.contains("freq = <16000000>;"));
    QCOMPARE(overlay, readFile(dir + "/cli.overlay"));
    PinoutLibCtrl lib(sourcePath("res/file"));
    lib.loadLibFromInLibPath();
    // The overlay must compile against the packaging of chip 2 from the same library.
    const DtcResult dtc = DtcCheck(lib.getIndexChipImage(2).packaging).compile(QString::fromUtf8(overlay));
    QVERIFY2(dtc.ok, qPrintable(dtc.error));
    QCOMPARE(DtcCheck::nodeProps(dtc.tree, "timer0").value("freq"), QString("<0xf42400>"));
    // The picture, the PDF text and the pixels of both rendered pages must match between the tab's
    // files and the program's.
    QCOMPARE(QImage(dir + "/tab.png"), QImage(dir + "/cli.png"));
    QCOMPARE(text(dir + "/tab.pdf"), text(dir + "/cli.pdf"));
    for (int n : {1, 2})
        QCOMPARE(page(dir + "/tab.pdf", n, dir + "/t"), page(dir + "/cli.pdf", n, dir + "/c"));
}

// The picture is painted at natural size whatever the pane: collapsed,
// large, zoomed, or with a pin under the pointer.
void TestPinoutTabOutputs::pictureIndependentOfPane() {
    dlg->initFaceView();
    QCoreApplication::processEvents();
    PaintPintoutView* view = dlg->paint_dlg->paintWidget;
    // The reference picture at natural size must exceed 300 pixels on each side.
    const QImage large = view->getPinoutPaintPic().toImage();
    QVERIFY(large.width() > 300 && large.height() > 300);
    view->setScale(true);
    const ChipGeometry& geo = view->geometry();
    int side = 0, pos = 0;
    // Finds pin 1's side and position from the scaled view's geometry.
    PinoutGeometry::pinSide(geo, 1, &side, &pos);
    const QPointF c(view->width() / 2.0, view->height() / 2.0);
    view->setNoScaleView();
    // The pointer is moved to the centre of that pin's rectangle in the unscaled view, so that a
    // pin is under it.
    const QPointF at = PinoutGeometry::pinRect(view->geometry(), c, side, pos).center();
    QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QVERIFY(view->moveOnPin() >= 0);
    // The picture is unchanged with a pin hovered.
    QCOMPARE(view->getPinoutPaintPic().toImage(), large);
    dlg->resize(200, 150);
    // Shrinks the window and collapses the other splitter panes; the picture must still be
    // unchanged.
    dlg->splitter->setSizes({200, 0, 0});
    QCoreApplication::processEvents();
    QCOMPARE(view->getPinoutPaintPic().toImage(), large);
}

void TestPinoutTabOutputs::failedPictureSave() {
    dlg->initFaceView();
    QVERIFY(writeFile(tmp.filePath("pic.png"), "old"));
    // "pic.png" is a file, so a path beneath it cannot be written.
    QVERIFY(!dlg->paint_dlg->setSaveChipPinoutPictrue(tmp.filePath("pic.png/x.png")));
    QVERIFY(dlg->paint_dlg->setSaveChipPinoutPictrue(tmp.filePath("ok.png")));
    QVERIFY(!QImage(tmp.filePath("ok.png")).isNull());
    // Through the button: the offered name, then "Save failed!" and nothing opened.
    choose(tmp.filePath("pic.png/y"));
    // The button path must log the "picture not saved" warning twice.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("picture not saved.*"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("picture not saved.*"));
    dlg->paint_dlg->savePinoutClicked();
    QCOMPARE(titles.last(), gol.language->getStr(SAVE_CHIP_PICTRUE_STR));
    // Unlike the overlay and PDF names, this name keeps the chip type as it is, spaces included.
    QCOMPARE(QFileInfo(starts.last()).fileName(),
             dlg->model().data().chip_name + "_" + dlg->model().data().chip_type);
    // The file in the way still holds "old".
    QCOMPARE(readFile(tmp.filePath("pic.png")), QByteArray("old"));
}

// The drawing's own save: the picture's pixels in the format the name asks
// for; a named pipe under the name is left alone.
void TestPinoutTabOutputs::viewSavesItsPicture_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG") << "face.png";
    QTest::newRow("PNG, upper-case suffix") << "face.PNG";
    QTest::newRow("BMP") << "face.bmp";
}

void TestPinoutTabOutputs::viewSavesItsPicture() {
    QFETCH(QString, name);
    dlg->initFaceView();
    QCoreApplication::processEvents();
    PaintPintoutView* view = dlg->paint_dlg->paintWidget;
    const QString path = tmp.filePath(name);
    QVERIFY(view->saveFaceToFile(path));
    const QImage drawn = view->getPinoutPaintPic().toImage();
    // Both images are converted to ARGB32, so only pixels are compared whatever format the file
    // was read back in.
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_ARGB32),
             drawn.convertToFormat(QImage::Format_ARGB32));
    // The named pipe takes the same suffix, so the format choice is the same as for the real file.
    const QString fifo = tmp.filePath("fifo." + QFileInfo(name).suffix());
    QVERIFY(makeNode(fifo, "fifo"));
    // Saving to a named pipe must fail, and the node must still be a pipe afterwards.
    QVERIFY(!view->saveFaceToFile(fifo));
    QCOMPARE(nodeKind(fifo), QString("fifo"));
}

QTEST_MAIN(TestPinoutTabOutputs)
#include "test_pinout_tab_outputs.moc"

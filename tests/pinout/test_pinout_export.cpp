// lmq-pinout-export run as its users run it: exit codes, --strict, files
// read back with dtc, qpdf and the image reader, and the tool's settings
// file left alone.
#include "dtc_check.h"
#include "pinout_fixture.h"
#include "res/pinout_lib_ctrl.h"
#include "run_tool.h"
#include "test_util.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixture;

namespace {

// Standard output is not needed by these tests, only the code and standard error.
struct Run {
    int code = -1;
    QString err;
};

// Runs the export tool in cwd so relative paths in args resolve there; 60 seconds before giving up
// with code -1.
Run runExport(const QStringList& args, const QString& cwd) {
    QProcess p;
    p.setWorkingDirectory(cwd);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM"); // the program needs no display of its own
    // With no platform or display set, a run that did need a display would fail here.
    env.remove("DISPLAY");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LMQ_PINOUT_EXPORT_EXE), args);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Builds the settings file the tool reads; chip indexes all loaded chip types. The three-string
// arg fills %2 to %4 in one pass, so a % sign inside sel or cfg is not replaced again.
QString iniText(int chip, const QString& sel, const QString& cfg, const QString& res = "LUMIQOR") {
    return QString("PIN_CHIP_TYPE=%1\nCHIP_RES_DIR=%2\nPINOUT_SEL=%3\nPINS_CFG_SEL=%4\n")
        .arg(chip)
        .arg(res, sel, cfg);
}

// The built-in chip 0 with its defaults and the given pins changed.
QString selectionOf(const QMap<int, QString>& changes, int chip = 0) {
    PinoutLibCtrl lib(sourcePath("res/file"));
    lib.loadLibFromInLibPath();
    lib.setIndexChipImageForCurrent(chip);
    // Starting from the defaults keeps every pin not named in changes as the library sets it.
    QStringList sel = lib.getCurrentChipPinsDefaultSel();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        sel[it.key()] = it.value();
    QStringList quoted;
    for (const QString& s : sel)
        quoted << "'" + s + "'";
    // Quoted list form, e.g. defaults [a, b] with {1, "X"} give "['a', 'X']"; quotes inside names
    // are not escaped.
    return "[" + quoted.join(", ") + "]";
}

// A configuration list for the built-in chip 0: empty elements but the
// named group's.
QString cfgWith(const QString& group, const QString& element) {
    PinoutLibCtrl lib(sourcePath("res/file"));
    lib.loadLibFromInLibPath();
    lib.setIndexChipImageForCurrent(0);
    QStringList parts;
    // One element per group in the chip's group order; only the named group gets element verbatim.
    for (const QString& g : lib.getCurrentChipGroups())
        parts << (g == group ? element : QStringLiteral("[]"));
    return "[" + parts.join(", ") + "]";
}

// The packaging that dtc checks an overlay against.
ChipPackaging builtinPackaging(int chip) {
    PinoutLibCtrl lib(sourcePath("res/file"));
    lib.loadLibFromInLibPath();
    return lib.getIndexChipImage(chip).packaging;
}

} // namespace

class TestPinoutExport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void usage_data();
    void usage();
    void allOutputs();
    void strict_data();
    void strict();
    void failures();
    void allOrNothing_data();
    void allOrNothing();
    void externalLibraryRelativeToWorkingFolder();

private:
    // Recreated by init before each test function and data row, so each run starts in an empty
    // folder and the previous one is deleted.
    std::unique_ptr<QTemporaryDir> tmp;
    QString dir;
};

void TestPinoutExport::init() {
    tmp = std::make_unique<QTemporaryDir>();
    dir = tmp->path();
}

void TestPinoutExport::usage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    // Every misuse row exits with 2; only --help succeeds.
    QTest::newRow("nothing") << QStringList{} << 2;
    QTest::newRow("unknown option") << QStringList{"a.ini", "--svg", "x"} << 2;
    QTest::newRow("value missing") << QStringList{"a.ini", "--pdf"} << 2;
    QTest::newRow("bad language") << QStringList{"a.ini", "--lang", "de"} << 2;
    QTest::newRow("two files") << QStringList{"a.ini", "b.ini"} << 2;
    // An unset variable in a build script: doing nothing is no success.
    QTest::newRow("empty overlay name") << QStringList{"a.ini", "--overlay", ""} << 2;
    QTest::newRow("empty PDF name") << QStringList{"a.ini", "--pdf", ""} << 2;
    QTest::newRow("empty picture name") << QStringList{"a.ini", "--png", "", "--overlay", "b.overlay"} << 2;
    QTest::newRow("help") << QStringList{"--help"} << 0;
}

void TestPinoutExport::usage() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    const Run r = runExport(args, dir);
    QCOMPARE(r.code, code);
    // Usage errors print exactly one line, ending with the help hint.
    if (code == 2)
        QVERIFY2(r.err.endsWith("(see lmq-pinout-export --help)\n") && r.err.count('\n') == 1,
                 qPrintable(r.err));
}

// Overlay, PDF and picture of one file; the tool's settings file in the
// working folder stays as it was and nothing else appears there.
void TestPinoutExport::allOutputs() {
    // Seeded with known text to prove the export neither rewrites nor reads-and-saves the tool's
    // settings.
    const QString settings = dir + "/LMQ472xToolBox_config.temp";
    QVERIFY(writeFile(settings, "language_model=1@x\n"));
    // For chip 0 selection entry n maps to port pin P0.(n-1), as the overlay checks below show:
    // entry 1 becomes p0_0 and entry 4 becomes p0 3.
    const QString sel = selectionOf({{1, "UART0_TX"}, {2, "UART0_RX"}, {3, "I2C0_SCL"}, {4, "I2C0_SDA"}});
    QVERIFY(writeFile(dir + "/in/p.ini", iniText(0, sel, "[]").toUtf8()));
    const Run r = runExport({"in/p.ini", "--overlay", "out/b.overlay", "--pdf", "out/r.pdf", "--png",
                             "out/c.png", "--lang", "en"},
                            dir);
    QCOMPARE(r.code, 1); // the output folder does not exist yet
    QVERIFY(QDir().mkpath(dir + "/out"));
    // Same arguments once out exists; this time all three outputs must be written.
    const Run ok = runExport({"in/p.ini", "--overlay", "out/b.overlay", "--pdf", "out/r.pdf", "--png",
                              "out/c.png", "--lang", "en"},
                             dir);
    QVERIFY2(ok.code == 0, qPrintable(ok.err));
    QCOMPARE(readFile(settings), QByteArray("language_model=1@x\n"));
    // Hidden entries are listed so a leftover temporary file would break the comparison.
    QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    entries.sort();
    QCOMPARE(entries, QStringList({"LMQ472xToolBox_config.temp", "in", "out"}));

    const QString overlay = QString::fromUtf8(readFile(dir + "/out/b.overlay"));
    // pinctrl-0 lists RX before TX, and the I2C data pin gets a pull-up and input enabled by
    // default.
    QVERIFY(overlay.contains("&uart0 {\n\tpinctrl-0 = <&p0_1_uart0_rx &p0_0_uart0_tx>;"));
    QVERIFY(overlay.contains("DT_LMQ_PINS(p0, 3, i2c0_sda, LMQ4720_PIN_FUNC_P03_I2C0_SDA, bias-pull-up, "
                             "input-enable);"));
    // Compiles the overlay with dtc against chip 0's packaging, so it must be valid device tree,
    // not just contain the right text.
    const DtcResult dtc = DtcCheck(builtinPackaging(0)).compile(overlay);
    QVERIFY2(dtc.ok, qPrintable(dtc.error));
    QString out;
    // qpdf checks the file's structure; pdftotext writes the extracted text to standard output
    // ("-").
    QVERIFY(runTool("qpdf", {"--check", dir + "/out/r.pdf"}, &out));
    QVERIFY(runTool("pdftotext", {dir + "/out/r.pdf", "-"}, &out));
    QVERIFY(out.contains("Pinout Configuration") && out.contains("UART0_TX"));
    const QImage png(dir + "/out/c.png");
    // A picture over 200 pixels each way rules out an empty or placeholder image.
    QVERIFY(!png.isNull() && png.width() > 200 && png.height() > 200);
}

// Per row: the settings text, what --strict must report (empty means strict passes too) and text
// the lenient overlay must hold.
void TestPinoutExport::strict_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("overlayHas");
    const QString sel = selectionOf({{1, "UART0_TX"}, {2, "TIMER0_OUT"}});
    // One element per group of chip 0, all empty but a TIMER0_OUT entry with values 0 and 1000.
    const QString cfg_ok = "[[], [], [], [], [], [], [], [], [], [], [], [], [], [], [], [], [], "
                           "[['TIMER0_OUT', 0, 1000]], [], [], [], [], [], []]";
    QTest::newRow("fits") << iniText(0, sel, cfg_ok) << ""
                          << "";
    // Each row below fails only under --strict: the lenient run in strict() must still exit 0 and
    // write a compiling overlay.
    QTest::newRow("chip index beyond the libraries") << iniText(99, sel, cfg_ok) << "chip type index 99"
                                                     << "";
    QTest::newRow("selection names a missing function")
        << iniText(0, selectionOf({{1, "NOPE"}}), cfg_ok) << "selection"
        << "";
    QTest::newRow("configuration unreadable") << iniText(0, sel, "[[[") << "configuration"
                                              << "";
    QTest::newRow("frequency out of range")
        << iniText(0, sel, QString(cfg_ok).replace("1000", "99999999999")) << "TIMER0_OUT takes the default"
        << "";
    // Kept and written as stored, but named by --strict.
    const QString i2c = selectionOf({{3, "I2C0_SCL"}, {4, "I2C0_SDA"}});
    QTest::newRow("pull-down on I2C, outside the row's choices")
        << iniText(0, i2c, cfgWith("I2C0", "[['I2C0_SCL', 0, 1], ['I2C0_SDA', 0, 2]]"))
        << "I2C0_SDA holds [0, 2], outside the choices of its row"
        << "DT_LMQ_PINS(p0, 3, i2c0_sda, LMQ4720_PIN_FUNC_P03_I2C0_SDA, bias-pull-down, input-enable);";
}

void TestPinoutExport::strict() {
    QFETCH(QString, ini);
    QFETCH(QString, reason);
    QFETCH(QString, overlayHas);
    QVERIFY(writeFile(dir + "/p.ini", ini.toUtf8()));
    // An empty overlayHas is contained in any text, so those rows only check that an overlay was
    // written and compiles.
    const Run loose = runExport({"p.ini", "--overlay", "b.overlay"}, dir);
    QCOMPARE(loose.code, 0);
    const QString overlay = QString::fromUtf8(readFile(dir + "/b.overlay"));
    QVERIFY2(overlay.contains(overlayHas), qPrintable(overlay));
    const DtcResult dtc = DtcCheck(builtinPackaging(0)).compile(overlay);
    QVERIFY2(dtc.ok, qPrintable(dtc.error));
    // Removed first so a failed strict run can be shown to write nothing.
    QFile::remove(dir + "/b.overlay");
    const Run strict = runExport({"p.ini", "--overlay", "b.overlay", "--strict"}, dir);
    if (reason.isEmpty()) {
        QVERIFY2(strict.code == 0, qPrintable(strict.err));
        QVERIFY2(strict.err.isEmpty(), qPrintable(strict.err));
    } else {
        QCOMPARE(strict.code, 1);
        QVERIFY2(strict.err.contains(reason), qPrintable(strict.err));
        QVERIFY(!QFile::exists(dir + "/b.overlay"));
    }
}

void TestPinoutExport::failures() {
    QCOMPARE(runExport({"missing.ini"}, dir).code, 1);
    // A settings file without any pinout keys: the run fails, names the file and writes no
    // overlay.
    QVERIFY(writeFile(dir + "/other.ini", "RF_SERIAL_BAUD=9600\n"));
    const Run other = runExport({"other.ini", "--overlay", "x.overlay"}, dir);
    QCOMPARE(other.code, 1);
    QVERIFY(other.err.contains("other.ini"));
    QVERIFY(!QFile::exists(dir + "/x.overlay"));
}

void TestPinoutExport::allOrNothing_data() {
    QTest::addColumn<QString>("png"); // how the picture's target is spoiled
    QTest::newRow("folder missing") << "missing";
    // These rows make c.png a link to a special node that the tool must not write through.
    QTest::newRow("link to a named pipe") << "fifo";
    QTest::newRow("link to a socket") << "socket";
    QTest::newRow("a folder") << "folder";
    // The picture shares its path with the overlay, so the two outputs collide.
    QTest::newRow("the same file as the overlay") << "twice";
}

// One output that cannot be written: the run fails and every earlier
// output stays as it was (nothing half-replaced, no temporary file left).
void TestPinoutExport::allOrNothing() {
    QFETCH(QString, png);
    const QString sel = selectionOf({{1, "UART0_TX"}, {2, "UART0_RX"}});
    QVERIFY(writeFile(dir + "/p.ini", iniText(0, sel, "[]").toUtf8()));
    // Old contents let the test see that neither earlier output was replaced.
    QVERIFY(writeFile(dir + "/out/b.overlay", "old overlay"));
    QVERIFY(writeFile(dir + "/out/r.pdf", "old pdf"));
    QString png_path = dir + "/out/c.png";
    if (png == "missing") {
        png_path = dir + "/no/c.png";
    } else if (png == "twice") {
        png_path = dir + "/out/b.overlay";
    } else if (png == "folder") {
        QVERIFY(makeNode(png_path, "folder"));
    } else {
        QVERIFY(makeNode(dir + "/node", png));
        // A symbolic link at the picture's path pointing to the fifo or socket.
        QVERIFY(QFile::link(dir + "/node", png_path));
    }
    const Run r =
        runExport({"p.ini", "--overlay", "out/b.overlay", "--pdf", "out/r.pdf", "--png", png_path}, dir);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("no output was written"), qPrintable(r.err));
    QCOMPARE(readFile(dir + "/out/b.overlay"), QByteArray("old overlay"));
    QCOMPARE(readFile(dir + "/out/r.pdf"), QByteArray("old pdf"));
    if (png == "fifo" || png == "socket")
        QCOMPARE(nodeKind(dir + "/node"), png);
    QStringList out =
        QDir(dir + "/out").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    out.sort();
    QStringList expected{"b.overlay", "r.pdf"};
    // For these cases c.png existed before the run as a link or folder and must still be there;
    // for the other two no extra entry may appear.
    if (png == "fifo" || png == "socket" || png == "folder")
        expected << "c.png";
    expected.sort();
    QCOMPARE(out, expected);
}

// A chip from an external library in CHIP_RES_DIR, relative to the working
// folder; its pin names cannot make labels, so the overlay fails and an
// existing file stays, while the PDF is still written.
void TestPinoutExport::externalLibraryRelativeToWorkingFolder() {
    // The second pin's name PA.1 is not in port form; four pins on a package of two sides with two
    // pins each.
    const QJsonArray pins{pin({"VDD:P"}, {}), pin({"PA.1", "UART0_TX:O"}, {"UART0"}),
                          pin({"P0.2", "UART0_RX:I"}, {"UART0"}), pin({"NC:NC"}, {})};
    const QJsonObject lib = library({packaging(1, {2, 2}, pins)}, {chipType("EXT 1", "QFN 4-PIN", 1)});
    // Stored encoded as a pack one level below libs, the folder the settings name as CHIP_RES_DIR.
    QVERIFY(writeFile(dir + "/libs/sub/e.pack", PinoutLibCtrl::encodePackBytes(bytes(lib))));
    PinoutLibCtrl builtin(sourcePath("res/file"));
    builtin.loadLibFromInLibPath();
    // External chips follow the built-in ones, so the first external chip's index equals the
    // built-in count.
    const int ext = builtin.getAllChipTypeName().size();
    QVERIFY(writeFile(
        dir + "/p.ini",
        iniText(ext, "['VDD', 'UART0_TX', 'UART0_RX', '']", "[[['UART0_RX', 1, 0]]]", "libs").toUtf8()));
    QVERIFY(writeFile(dir + "/b.overlay", "old"));
    // Under --strict the overlay fails on the PA.1 label and the old overlay file keeps its
    // contents.
    const Run r = runExport({"p.ini", "--overlay", "b.overlay", "--strict"}, dir);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("PA.1"), qPrintable(r.err));
    QCOMPARE(readFile(dir + "/b.overlay"), QByteArray("old"));
    // The PDF needs no pin labels, so the same chip exports under --strict.
    const Run pdf = runExport({"p.ini", "--pdf", "r.pdf", "--lang", "en", "--strict"}, dir);
    QVERIFY2(pdf.code == 0, qPrintable(pdf.err));
    QString text;
    QVERIFY(runTool("pdftotext", {dir + "/r.pdf", "-"}, &text));
    // The PDF title carries the external chip type's name.
    QVERIFY(text.contains("EXT 1 Pinout Configuration"));
}

QTEST_GUILESS_MAIN(TestPinoutExport)
#include "test_pinout_export.moc"

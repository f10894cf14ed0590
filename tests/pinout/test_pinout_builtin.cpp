// The built-in pin library and the lmq-pinout-pack tool that checks it.
#include "pinout_fixture.h"
#include "res/pinout_lib_ctrl.h"
#include "test_util.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using Ctrl = PinoutLibCtrl;

namespace {

// Outcome of one pack-tool run; code stays -1 after a timeout or a crash, so it never equals a
// real exit code a test expects.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Starts the pack tool and waits up to 30 seconds; on timeout the default Run comes back with
// empty output, and exitCode is only read after a normal exit, so a crash also gives -1.
Run runPack(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(LMQ_PINOUT_PACK_EXE), args);
    Run r;
    if (!p.waitForFinished(30000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString builtinPath() {
    return sourcePath("res/file/lmq472x_pinout.json");
}

} // namespace

class TestPinoutBuiltin : public QObject {
    Q_OBJECT
private slots:
    void toolValidatesBuiltin();
    void toolPacks();
    void toolRejects_data();
    void toolRejects();
    void builtinChips();
    void builtinCoversEveryRuleAndMode();
    void usbPadsFixed();
};

void TestPinoutBuiltin::toolValidatesBuiltin() {
    // --check only validates: success means exit 0 and "valid library" on standard output.
    const Run r = runPack({"--check", builtinPath()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains("valid library"));
}

void TestPinoutBuiltin::toolPacks() {
    // -o builtin makes the tool write builtin.pack in the working folder, as its output line
    // names; decoding that pack must give the same library as loading the JSON, proving the round
    // trip loses nothing.
    const Run r = runPack({builtinPath(), "-o", "builtin"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains("builtin.pack"));
    const LibResult packed = Ctrl::decodeLoadPackFile("builtin.pack");
    const LibResult plain = Ctrl::loadLibJsonFile(builtinPath());
    // The first member of each LibResult is the success flag and the second the loaded library.
    QVERIFY(packed.first && plain.first);
    QCOMPARE(packed.second, plain.second);
}

// Usage errors exit with 2 and input that cannot be read or validated with 1; message must appear
// in standard error.
void TestPinoutBuiltin::toolRejects_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no arguments") << QStringList{} << 2 << "no library given (see lmq-pinout-pack --help)";
    QTest::newRow("unknown option") << QStringList{"--fast", "bad.json"} << 2 << "unknown option \"--fast\"";
    QTest::newRow("two inputs") << QStringList{"a.json", "b.json"} << 2 << "one library only";
    QTest::newRow("check with output")
        << QStringList{"--check", "a.json", "-o", "a.pack"} << 2 << "--check only checks";
    QTest::newRow("missing file") << QStringList{"--check", "none.json"} << 1 << "does not exist";
    QTest::newRow("invalid library") << QStringList{"--check", "bad.json"} << 1
                                     << "mark 4 names no packaging";
    QTest::newRow("invalid library, pack") << QStringList{"bad.json"} << 1 << "mark 4 names no packaging";
    QTest::newRow("not json") << QStringList{"--check", "text.json"} << 1 << "JSON syntax error";
    // Writing the pack onto its own input is refused even with validation turned off.
    QTest::newRow("onto itself") << QStringList{"--no-check", "bad.json", "-o", "bad.json"} << 1
                                 << "overwrite";
}

void TestPinoutBuiltin::toolRejects() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    // The broken library is built from the real one; the emptiness check stops a missing source
    // from quietly producing an empty bad.json.
    QByteArray bad = readFile(builtinPath());
    QVERIFY(!bad.isEmpty());
    // Every "mark": 3} becomes 4, so the rows expect the tool to report that mark 4 names no
    // packaging.
    bad.replace("\"mark\": 3}", "\"mark\": 4}");
    QVERIFY(writeFile("bad.json", bad));
    // Plain text, so the "not json" row hits a syntax error rather than a validation error.
    QVERIFY(writeFile("text.json", "chip list"));
    const Run r = runPack(args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Without the check any file is packed.
    QCOMPARE(runPack({"--no-check", "bad.json"}).code, 0);
    // The pack lands next to the input with its .pack name; this runs after every row.
    QVERIFY(QFile::exists("bad.pack"));
}

void TestPinoutBuiltin::builtinChips() {
    // Loads every library found in the source tree's res/file folder.
    Ctrl ctrl(sourcePath("res/file"));
    ctrl.loadLibFromInLibPath();
    const QStringList names = ctrl.getAllChipTypeName();
    const int idx = names.indexOf("LMQ4720 QFN 32-PIN");
    QVERIFY(idx >= 0);
    QVERIFY(ctrl.setIndexChipImageForCurrent(idx));
    // One entry per side: eight pins on each of four sides, 32 in all for this QFN.
    QCOMPARE(ctrl.getCurrentChipPinView(), QList<int>({8, 8, 8, 8}));
    bool two_sided = false;
    bool larger_four_sided = false;
    // Every chip must load valid, and the library as a whole must include a two-sided package and
    // a four-sided one with more than 32 pins.
    for (int i = 0; i < names.size(); ++i) {
        const ChipImage image = ctrl.getIndexChipImage(i);
        QVERIFY(image.valid);
        two_sided = two_sided || image.packaging.pin_view.size() == 2;
        larger_four_sided = larger_four_sided || (image.packaging.pin_view.size() == 4 &&
                                                  Ctrl::getChipPinNums(image.packaging) > 32);
    }
    QVERIFY(two_sided && larger_four_sided);
}

void TestPinoutBuiltin::builtinCoversEveryRuleAndMode() {
    Ctrl ctrl(sourcePath("res/file"));
    ctrl.loadLibFromInLibPath();
    QSet<int> kinds;
    QSet<int> modes;
    QSet<QString> groups;
    // Port pin names: "P", one digit, a dot and one or more digits, e.g. P0.12.
    const QRegularExpression port("^P[0-9]\\.[0-9]+$");
    for (int i = 0; i < ctrl.getAllChipTypeName().size(); ++i) {
        QVERIFY(ctrl.setIndexChipImageForCurrent(i));
        for (const QString& g : ctrl.getCurrentChipGroups()) {
            kinds.insert(Ctrl::getGroupRuleKind(g));
            groups.insert(g);
            QVERIFY2(!ctrl.getCurrentChipGroupPinImage(g).isEmpty(), qPrintable(g));
            // Port groups hold only pins named in the port form.
            if (QRegularExpression("^P[0-9]$").match(g).hasMatch()) {
                for (const QStringList& row : ctrl.getCurrentChipGroupPinImage(g))
                    QVERIFY2(port.match(row.at(2)).hasMatch(), qPrintable(row.at(2)));
            }
        }
        for (const PinSel& s : ctrl.getCurrentChipPinsDefaultSelPairs())
            modes.insert(s.mode);
        for (const QList<PinFun>& pin : ctrl.getCurrentChipPinsFuns()) {
            for (const PinFun& f : pin)
                QVERIFY2(Ctrl::getFunCnDesc(f).toUtf8().size() > Ctrl::getFunCnDesc(f).size(),
                         qPrintable(f.at(0)));
        }
        const QStringList sel = ctrl.getCurrentChipPinsDefaultSel();
        // The default selection must give one state per group of the chip.
        QCOMPARE(ctrl.getCurrentChipGroupState(sel).size(), ctrl.getCurrentChipGroups().size());
    }
    // Across all chips, each integer from I2C_RULE to NORMAL_RULE must occur as some group's rule
    // kind.
    for (int k = Ctrl::I2C_RULE; k <= Ctrl::NORMAL_RULE; ++k)
        QVERIFY2(kinds.contains(k), qPrintable(QString::number(k)));
    // Likewise each integer from IO_PIN to NOP_PIN must be some pin's default mode.
    for (int m = Ctrl::IO_PIN; m <= Ctrl::NOP_PIN; ++m)
        QVERIFY2(modes.contains(m), qPrintable(QString::number(m)));
    // Each of these group names must appear on at least one built-in chip.
    for (const char* g : {"P0",     "P1",   "P2",   "P3",    "P4",  "UART0",  "UART1",  "SPI0",
                          "SPI1",   "I2C0", "I2C1", "I2S0",  "ADC", "TIMER0", "TIMER1", "TIMER2",
                          "TIMER3", "PWM",  "PWM1", "QDEC0", "KS",  "USB",    "SWD",    "CLKTRIM"})
        QVERIFY2(groups.contains(g), g);
}

// USB D- and D+ are fixed pads on the chip: each package offers them on one
// pin each, never as a choice between two pin pairs.
void TestPinoutBuiltin::usbPadsFixed() {
    Ctrl ctrl(sourcePath("res/file"));
    ctrl.loadLibFromInLibPath();
    QVERIFY(!ctrl.getInLibImage().isEmpty());
    // Counts per packaging over every pin's function names; a pin naming USB_DM twice would count
    // twice and fail.
    for (const PinoutLib& lib : ctrl.getInLibImage()) {
        for (const ChipPackaging& packaging : lib.packagings) {
            int dm = 0, dp = 0;
            for (const PinInfo& pin : packaging.pin_info) {
                const QStringList names = Ctrl::getFunsName(pin.fun);
                dm += names.count(QStringLiteral("USB_DM"));
                dp += names.count(QStringLiteral("USB_DP"));
            }
            QVERIFY2(
                dm == 1 && dp == 1,
                qPrintable(QStringLiteral("mark %1: %2 x DM, %3 x DP").arg(packaging.mark).arg(dm).arg(dp)));
        }
    }
}

// Runs under a core application, without a GUI.
QTEST_GUILESS_MAIN(TestPinoutBuiltin)
#include "test_pinout_builtin.moc"

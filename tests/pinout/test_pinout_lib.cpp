// Pin library folders, flat chip-type index and the queries on the current
// chip type, on small libraries written by the test.
#include "pinout_fixture.h"
#include "res/pinout_lib_ctrl.h"

#include <QDir>
#include <QtTest>

using namespace fixture;

namespace {

using Ctrl = PinoutLibCtrl;

// Every chip type points at the fixture's "QFN 4-PIN" packaging. When a mark other than 1 is asked
// for, the first packaging's mark is rewritten too, so the types still resolve.
QJsonObject libOf(const QStringList& chips, int mark = 1) {
    QJsonArray types;
    for (const QString& c : chips)
        types.append(chipType(c, "QFN 4-PIN", mark));
    QJsonObject lib = smallLib();
    lib["chip_types"] = types;
    if (mark != 1) {
        QJsonArray packs = lib["chip_packagings"].toArray();
        QJsonObject p = packs[0].toObject();
        p["mark"] = mark;
        packs[0] = p;
        lib["chip_packagings"] = packs;
    }
    return lib;
}

bool writePack(const QString& path, const QJsonObject& lib) {
    // The pack is made with the controller's own encoder, so the loaders under test can decode it.
    return writeFile(path, Ctrl::encodePackBytes(bytes(lib)));
}

QStringList typeNames(const QList<PinoutLib>& libs) {
    // Names are flattened in library order, then type order within each library, which is the
    // order the loading tests check.
    QStringList names;
    for (const PinoutLib& l : libs) {
        for (const ChipType& t : l.types)
            names.append(t.name);
    }
    return names;
}

// A library whose only chip uses the given pins (packaging on one side).
Ctrl currentOf(const QJsonArray& pins, const QString& dir) {
    // The one packaging puts all pins on a single side of the view. The controller loads the
    // folder and selects index 0, so the current-chip queries work at once.
    writeFile(dir + "/lib.json",
              bytes(library({packaging(1, {pins.size()}, pins)}, {chipType("C", "Q", 1)})));
    Ctrl ctrl(dir);
    ctrl.loadLibFromInLibPath();
    ctrl.setIndexChipImageForCurrent(0);
    return ctrl;
}

// A library whose chip type names no packaging.
QJsonObject invalidLib() {
    QJsonObject lib = smallLib();
    // Mark 9 names no packaging in smallLib, so checking the library must fail.
    lib["chip_types"] = QJsonArray{chipType("BAD", "Q", 9)};
    return lib;
}

} // namespace

class TestPinoutLib : public QObject {
    Q_OBJECT
private slots:
    void folders();
    void builtInFolderLoading();
    void externalFolderLoading();
    void searchBounded_data();
    void searchBounded();
    void flatIndex();
    void firstPackagingOfSameLibrary();
    void currentChip();
    void groupsAndRows();
    void naturalOrder_data();
    void naturalOrder();
    void defaultSelection_data();
    void defaultSelection();
    void groupStatePerGroup();
};

void TestPinoutLib::folders() {
    Ctrl ctrl("res/file");
    // Relative folders are resolved against the current directory.
    QCOMPARE(ctrl.getInLibDir(), QDir::current().absoluteFilePath("res/file"));
    QCOMPARE(ctrl.getExtLibDir(), QDir::current().absoluteFilePath("LUMIQOR"));
    QVERIFY(ctrl.getInLibImage().isEmpty() && ctrl.getExtLibImage().isEmpty() && !ctrl.hasCurrentImage());
    QVERIFY(QDir().mkpath("ext_a"));
    // An empty path, a missing folder and a plain file are all refused, and the previous external
    // folder is kept.
    QVERIFY(!ctrl.setExtLibDir(""));
    QVERIFY(!ctrl.setExtLibDir("no_such_dir"));
    QVERIFY(writeFile("plain.pack", "x"));
    QVERIFY(!ctrl.setExtLibDir("plain.pack"));
    QCOMPARE(ctrl.getExtLibDir(), QDir::current().absoluteFilePath("LUMIQOR"));
    QVERIFY(ctrl.setExtLibDir("ext_a"));
    QCOMPARE(ctrl.getExtLibDir(), QDir::current().absoluteFilePath("ext_a"));
    // The default external folder does not exist: nothing is loaded.
    Ctrl fresh("res/file");
    // The default external folder does not exist here, so loading reports failure. The built-in
    // "res/file" also yields nothing under the test's directory.
    QVERIFY(!fresh.loadLibFromExtLibPath());
    fresh.loadLibFromInLibPath();
    QVERIFY(fresh.getInLibImage().isEmpty());
}

void TestPinoutLib::builtInFolderLoading() {
    QVERIFY(writeFile("in/a.json", bytes(libOf({"A"}))));
    // Extensions match regardless of case, and subfolders are searched.
    QVERIFY(writeFile("in/b_sub/x.Json", bytes(libOf({"B"}))));
    QVERIFY(writeFile("in/b_sub/deeper/y.json", bytes(libOf({"C"}))));
    QVERIFY(writeFile("in/c.JSON", bytes(libOf({"D"}))));
    // d.json names a missing packaging, e.json.txt and f.pack do not end in .json, and g.json is
    // not text. None of them adds a library.
    QVERIFY(writeFile("in/d.json", bytes(invalidLib())));
    QVERIFY(writeFile("in/e.json.txt", bytes(libOf({"E"}))));
    QVERIFY(writeFile("in/f.pack", Ctrl::encodePackBytes(bytes(libOf({"F"})))));
    QVERIFY(writeFile("in/g.json", "\x80\x81\x82\x83"));
    QVERIFY(writeFile("in/h.json", bytes(libOf({"H"}))));
    Ctrl ctrl("in");
    ctrl.loadLibFromInLibPath();
    // Depth first in name order ("deeper" before "x.Json"); invalid and
    // other files are passed over.
    QCOMPARE(typeNames(ctrl.getInLibImage()), QStringList({"A", "C", "B", "D", "H"}));
    // Loading again appends.
    ctrl.loadLibFromInLibPath();
    // The built-in image is not cleared first, so a second load doubles the five libraries to ten.
    QCOMPARE(ctrl.getInLibImage().size(), 10);
    // The JSON loader refuses scrambled pack bytes and a missing file.
    QVERIFY(!Ctrl::loadLibJsonFile("in/f.pack").first);
    QVERIFY(!Ctrl::loadLibJsonFile("in/missing.json").first);
}

void TestPinoutLib::externalFolderLoading() {
    QVERIFY(writePack("ext/a.pack", libOf({"A"})));
    // Only .pack files count here, in any case, and c.json is passed over.
    QVERIFY(writePack("ext/sub/b.PACK", libOf({"B"})));
    QVERIFY(writeFile("ext/sub/c.json", bytes(libOf({"C"}))));
    QVERIFY(writeFile("ext/d.pack", QByteArray(4, '\x10')));
    QByteArray changed = Ctrl::encodePackBytes(bytes(libOf({"E"})));
    // Byte 10 lies in the scrambled body, so the trailing sum no longer matches and e.pack is
    // skipped. d.pack is too short and f.pack fails the schema.
    changed[10] = char(changed[10] + 1);
    QVERIFY(writeFile("ext/e.pack", changed));
    QVERIFY(writePack("ext/f.pack", invalidLib()));
    Ctrl ctrl("in_none");
    QVERIFY(ctrl.setExtLibDir("ext"));
    QVERIFY(ctrl.loadLibFromExtLibPath());
    QCOMPARE(typeNames(ctrl.getExtLibImage()), QStringList({"A", "B"}));
    // A reload starts from an empty list.
    QVERIFY(ctrl.loadLibFromExtLibPath());
    QCOMPARE(typeNames(ctrl.getExtLibImage()), QStringList({"A", "B"}));
    QVERIFY(QDir().mkpath("ext_only_bad/sub"));
    QVERIFY(writeFile("ext_only_bad/sub/x.json", bytes(libOf({"X"}))));
    QVERIFY(ctrl.setExtLibDir("ext_only_bad"));
    // A folder with no usable pack makes the load return false and leaves the image empty.
    QVERIFY(!ctrl.loadLibFromExtLibPath());
    QVERIFY(ctrl.getExtLibImage().isEmpty());
    QVERIFY(!ctrl.loadDirAllPackLib("no_such_dir"));
}

// The folder comes from a pin configuration file, so it may be any folder
// at all: the search stops at its bounds and does not enter linked folders.
void TestPinoutLib::searchBounded_data() {
    // Each row gives the search limits (depth, entries, milliseconds), the chip names expected and
    // whether the search was cut short.
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("ms");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<bool>("truncated");
    // Tree: a.pack, d1/d2/d3/deep.pack, many/0..29, z.pack, link -> outside.
    QTest::newRow("within bounds") << 8 << 1000 << 60000 << QStringList{"A", "DEEP", "Z"} << false;
    // Depth 2 stops before d1/d2/d3, so DEEP is missing.
    QTest::newRow("too deep") << 2 << 1000 << 60000 << QStringList{"A", "Z"} << true;
    // The 30 files in "many" use up the 20 entries before z.pack is reached.
    QTest::newRow("too many entries") << 8 << 20 << 60000 << QStringList{"A", "DEEP"} << true;
    // A negative time budget is already spent, so nothing is found.
    QTest::newRow("out of time") << 8 << 1000 << -1 << QStringList{} << true;
}

void TestPinoutLib::searchBounded() {
    QFETCH(int, depth);
    QFETCH(int, entries);
    QFETCH(int, ms);
    QFETCH(QStringList, found);
    QFETCH(bool, truncated);
    QVERIFY(writePack("bounded/a.pack", libOf({"A"})));
    QVERIFY(writePack("bounded/d1/d2/d3/deep.pack", libOf({"DEEP"})));
    for (int i = 0; i < 30; ++i)
        QVERIFY(writeFile(QStringLiteral("bounded/many/%1").arg(i, 2, 10, QLatin1Char('0')), "x"));
    QVERIFY(writePack("bounded/z.pack", libOf({"Z"})));
    QVERIFY(writePack("outside/o.pack", libOf({"OUT"})));
    // Test files stay on disk between data rows, and QFile::link fails if the name exists, so the
    // old link is removed first.
    QFile::remove("bounded/link");
    QVERIFY(QFile::link(QDir::current().absoluteFilePath("outside"), "bounded/link"));
    const PackSearchResult r = Ctrl::findPackLibs("bounded", LibSearchLimits{depth, entries, ms});
    // OUT never appears, so the search does not follow the link to "outside".
    QCOMPARE(typeNames(r.libs), found);
    QCOMPARE(r.truncated, truncated);
    // The tab's path takes the same search and says when it was cut short.
    Ctrl ctrl("in_none");
    QVERIFY(ctrl.setExtLibDir("bounded"));
    ctrl.loadLibFromExtLibPath();
    QCOMPARE(typeNames(ctrl.getExtLibImage()), QStringList({"A", "DEEP", "Z"}));
    QVERIFY(!ctrl.extSearchTruncated());
}

void TestPinoutLib::flatIndex() {
    QVERIFY(writeFile("flat_in/1.json", bytes(libOf({"IN1", "IN2"}))));
    QVERIFY(writeFile("flat_in/2.json", bytes(libOf({"IN3"}))));
    QVERIFY(writePack("flat_ext/1.pack", libOf({"EX1", "EX2"})));
    Ctrl ctrl("flat_in");
    QVERIFY(ctrl.setExtLibDir("flat_ext"));
    // External first in time, still listed after the built-in ones.
    QVERIFY(ctrl.loadLibFromExtLibPath());
    ctrl.loadLibFromInLibPath();
    // Built-in types come first even though the external folder was loaded first. By default each
    // name is followed by a space and its packaging.
    QCOMPARE(ctrl.getAllChipTypeName(), QStringList({"IN1 QFN 4-PIN", "IN2 QFN 4-PIN", "IN3 QFN 4-PIN",
                                                     "EX1 QFN 4-PIN", "EX2 QFN 4-PIN"}));
    QCOMPARE(ctrl.getAllChipTypeName(false), QStringList({"IN1", "IN2", "IN3", "EX1", "EX2"}));
    const QStringList expected{"IN1", "IN2", "IN3", "EX1", "EX2"};
    // One index runs across all libraries of both images: 0 to 2 are built-in and 3 to 4 external.
    for (int i = 0; i < expected.size(); ++i) {
        const ChipImage image = ctrl.getIndexChipImage(i);
        QVERIFY(image.valid);
        QCOMPARE(image.type.name, expected.at(i));
    }
    for (int bad : {-1, 5, 1000}) {
        QVERIFY(!ctrl.getIndexChipImage(bad).valid);
        // Index 0 is selected before each bad index, so each one is shown to clear an existing
        // selection rather than meet an empty one.
        QVERIFY(ctrl.setIndexChipImageForCurrent(0));
        QVERIFY(!ctrl.setIndexChipImageForCurrent(bad));
        QVERIFY(!ctrl.hasCurrentImage());
        QVERIFY(ctrl.getCurrentChipNameAndPackaging() ==
                std::make_tuple(QString(), QString(), std::optional<int>()));
        QVERIFY(ctrl.getCurrentChipPinView().isEmpty() && ctrl.getCurrentChipGroups().isEmpty());
        QVERIFY(ctrl.getCurrentChipPinsFuns().isEmpty() && ctrl.getCurrentChipPinsDefaultSel().isEmpty());
        QVERIFY(ctrl.getCurrentChipGroupState({}).isEmpty());
    }
}

void TestPinoutLib::firstPackagingOfSameLibrary() {
    // Two files reuse mark 1 for different packagings; each chip type takes
    // its own file's packaging, and within a file the first with the mark.
    QJsonObject a = libOf({"A"});
    // File b also has a mark-1 packaging. B1 must take b's own, whose entry is B2:P for mark 2 and
    // B1:P for mark 1, not the 4-pin one from file a.
    QJsonObject b = library({packaging(1, {1}, {pin({"B1:P"}, {})}), packaging(2, {1}, {pin({"B2:P"}, {})})},
                            {chipType("B", "Q", 2), chipType("B1", "Q", 1)});
    QVERIFY(writeFile("pk/a.json", bytes(a)));
    QVERIFY(writeFile("pk/b.json", bytes(b)));
    Ctrl ctrl("pk");
    ctrl.loadLibFromInLibPath();
    QCOMPARE(ctrl.getIndexChipImage(0).packaging.pin_info.size(), 4);
    QCOMPARE(ctrl.getIndexChipImage(1).packaging.pin_info.at(0).fun.at(0).at(0), QString("B2"));
    QCOMPARE(ctrl.getIndexChipImage(2).packaging.pin_info.at(0).fun.at(0).at(0), QString("B1"));
}

void TestPinoutLib::currentChip() {
    // Mark 5 is written into both the type and the packaging by libOf.
    QVERIFY(writeFile("cur/a.json", bytes(libOf({"LMQ4720"}, 5))));
    Ctrl ctrl("cur");
    ctrl.loadLibFromInLibPath();
    QVERIFY(ctrl.setIndexChipImageForCurrent(0));
    QVERIFY(ctrl.getCurrentChipNameAndPackaging() ==
            std::make_tuple(QString("LMQ4720"), QString("QFN 4-PIN"), std::optional<int>(5)));
    QCOMPARE(ctrl.getCurrentChipPinView(), QList<int>({2, 2}));
    const auto funs = ctrl.getCurrentChipPinsFuns();
    QCOMPARE(funs.size(), 4);
    // Function names of pin 2 come back in entry order.
    QCOMPARE(Ctrl::getFunsName(funs.at(2)), QStringList({"P0.2", "UART0_RX", "SWD_CLK"}));
    // An entry holds name, type, English and Chinese description, in that order.
    const PinFun f = funs.at(1).at(1);
    QCOMPARE(Ctrl::getFunName(f), QString("UART0_TX"));
    QCOMPARE(Ctrl::getFunType(f), QString("O"));
    QCOMPARE(Ctrl::getFunEnDesc(f), QString("UART0_TX function"));
    QCOMPARE(Ctrl::getFunCnDesc(f), QString::fromUtf8("UART0_TX 功能"));
    // A one-field entry has no type, and asking for it gives an empty text.
    QCOMPARE(Ctrl::getFunType(PinFun{"short"}), QString());
    QCOMPARE(Ctrl::getChipPinNums(ctrl.getIndexChipImage(0).packaging), 4);
}

void TestPinoutLib::groupsAndRows() {
    const QJsonArray pins{pin({"ADC_CH10:I", "TIMER2_IN:I"}, {"ADC", "TIMER2"}),
                          pin({"P4.6", "TIMER10_OUT:O", "ADC_CH1:I"}, {"TIMER10", "P4"}),
                          pin({"ADC_CH2:I"}, {"ADC"}),
                          pin({"P4.10", "P4_X"}, {"P4"}),
                          pin({"P4.9"}, {"P4"}),
                          pin({"GND:P"}, {})};
    Ctrl ctrl = currentOf(pins, "rows");
    // Groups are gathered from every pin. TIMER10 sorts before TIMER2 here, unlike the natural
    // order used for rows.
    QCOMPARE(ctrl.getCurrentChipGroups(), QStringList({"ADC", "P4", "TIMER10", "TIMER2"}));
    // ADC_CH1 is on a pin that does not list ADC: it is no row of ADC.
    const auto adc = ctrl.getCurrentChipGroupPinImage("ADC");
    // Each row is the function, its 1-based pin number, the pin's first function, type and both
    // descriptions. CH2 comes before CH10 by number.
    QCOMPARE(
        adc,
        Ctrl::GroupRows(
            {{"ADC_CH2", "3", "ADC_CH2", "I", "ADC_CH2 function", QString::fromUtf8("ADC_CH2 功能")},
             {"ADC_CH10", "1", "ADC_CH10", "I", "ADC_CH10 function", QString::fromUtf8("ADC_CH10 功能")}}));
    QStringList p4;
    for (const QStringList& r : ctrl.getCurrentChipGroupPinImage("P4"))
        p4.append(r.at(0) + "@" + r.at(1) + "/" + r.at(2));
    // Pin 2 lists P4, but only P4.6 becomes a P4 row, and P4_X carries its pin's first function
    // P4.10. '.' has a lower code than '_', so P4.10 comes before P4_X.
    QCOMPARE(p4, QStringList({"P4.6@2/P4.6", "P4.9@5/P4.9", "P4.10@4/P4.10", "P4_X@4/P4.10"}));
    QVERIFY(ctrl.getCurrentChipGroupPinImage("NOPE").isEmpty());
}

void TestPinoutLib::naturalOrder_data() {
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("expected");
    // Runs of digits compare as numbers, and text outside them compares by character code.
    QTest::newRow("channels") << QStringList{"ADC_CH10", "ADC_CH2", "ADC_CH1"}
                              << QStringList{"ADC_CH1", "ADC_CH2", "ADC_CH10"};
    QTest::newRow("port pins") << QStringList{"P0.10", "P0.9", "P1.0"}
                               << QStringList{"P0.9", "P0.10", "P1.0"};
    QTest::newRow("no number first") << QStringList{"UART0", "UART"} << QStringList{"UART", "UART0"};
    QTest::newRow("only digits") << QStringList{"12", "9", "A"} << QStringList{"9", "12", "A"};
    // 'B' has a lower code than 'a', so B2 comes first.
    QTest::newRow("stem by codes") << QStringList{"b1", "B2", "a3"} << QStringList{"B2", "a3", "b1"};
    // Numbers beyond 64 bits still compare by value.
    QTest::newRow("huge numbers") << QStringList{"X99999999999999999999", "X100000000000000000000", "X7"}
                                  << QStringList{"X7", "X99999999999999999999", "X100000000000000000000"};
    // Leading zeros do not change the number: the rows keep their order.
    QTest::newRow("leading zeros stable")
        << QStringList{"T010", "T10", "T9"} << QStringList{"T9", "T010", "T10"};
    QTest::newRow("empty") << QStringList{"A", ""} << QStringList{"", "A"};
}

void TestPinoutLib::naturalOrder() {
    QFETCH(QStringList, input);
    QFETCH(QStringList, expected);
    Ctrl::GroupRows rows;
    for (const QString& s : input)
        rows.append({s});
    Ctrl::sortListImage(rows);
    QStringList got;
    for (const QStringList& r : rows)
        got.append(r.at(0));
    QCOMPARE(got, expected);
    // Equal first fields: the pin number decides as a number.
    Ctrl::GroupRows same{{"F", "12", "b"}, {"F", "9", "a"}, {"F", "9", "A"}};
    Ctrl::sortListImage(same);
    QCOMPARE(same, Ctrl::GroupRows({{"F", "9", "A"}, {"F", "9", "a"}, {"F", "12", "b"}}));
}

// Each row gives the second pin's functions, then the expected function index, pin mode and
// selected text. The rows order the rules: type P in any case makes power, an XC name beats reset,
// and reset beats antenna.
void TestPinoutLib::defaultSelection_data() {
    QTest::addColumn<QStringList>("funs");
    QTest::addColumn<int>("idx");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::newRow("power") << QStringList{"VDD:P"} << 0 << int(Ctrl::POW_PIN) << "VDD";
    QTest::newRow("power lower case") << QStringList{"VBAT:p"} << 0 << int(Ctrl::POW_PIN) << "VBAT";
    QTest::newRow("power named XC") << QStringList{"XC_VDD:P"} << 0 << int(Ctrl::POW_PIN) << "XC_VDD";
    QTest::newRow("not connected") << QStringList{"NC:nc"} << -1 << int(Ctrl::NOP_PIN) << "";
    QTest::newRow("crystal") << QStringList{"xc32k_in:I"} << 0 << int(Ctrl::OSC_PIN) << "xc32k_in";
    QTest::newRow("crystal before reset")
        << QStringList{"XC_RESET:I"} << 0 << int(Ctrl::OSC_PIN) << "XC_RESET";
    QTest::newRow("reset") << QStringList{"nReset:I"} << 0 << int(Ctrl::RST_PIN) << "nReset";
    QTest::newRow("reset before antenna")
        << QStringList{"ANT_RESET:I"} << 0 << int(Ctrl::RST_PIN) << "ANT_RESET";
    QTest::newRow("antenna") << QStringList{"ANT:RF"} << 0 << int(Ctrl::ANT_PIN) << "ANT";
    QTest::newRow("other single") << QStringList{"P0.1"} << -1 << int(Ctrl::IO_PIN) << "";
    // Among several functions an SWD name is chosen, and the later SWD_B at index 2 wins over
    // swd_a.
    QTest::newRow("debug pin") << QStringList{"P0.2", "SWD_CLK", "UART0_TX"} << 1 << int(Ctrl::IO_PIN)
                               << "SWD_CLK";
    QTest::newRow("last debug name wins")
        << QStringList{"swd_a", "P0.2", "SWD_B", "X"} << 2 << int(Ctrl::IO_PIN) << "SWD_B";
    QTest::newRow("several, no debug") << QStringList{"P0.2", "UART0_TX"} << -1 << int(Ctrl::IO_PIN) << "";
    // An XC name on a pin with several functions does not make it a crystal pin.
    QTest::newRow("several with XC") << QStringList{"XC1", "P0.3"} << -1 << int(Ctrl::IO_PIN) << "";
}

void TestPinoutLib::defaultSelection() {
    QFETCH(QStringList, funs);
    QFETCH(int, idx);
    QFETCH(int, mode);
    QFETCH(QString, text);
    QStringList groups;
    // A pin with several functions needs a group that begins one of its names, so the first letter
    // of the first function is used.
    if (funs.size() > 1)
        groups.append(funs.at(0).left(1));
    Ctrl ctrl =
        currentOf({pin({"GND:P"}, {}), pin(funs, groups)}, QString("def_%1").arg(QTest::currentDataTag()));
    // Pin 0, GND, is always the power pin at index 0.
    QCOMPARE(ctrl.getCurrentChipPinsDefaultSel(), QStringList({"GND", text}));
    QCOMPARE(ctrl.getCurrentChipPinsDefaultSelPairs(), QList<PinSel>({{0, Ctrl::POW_PIN}, {idx, mode}}));
}

void TestPinoutLib::groupStatePerGroup() {
    const QJsonArray pins{pin({"P0.0", "UART0_TX", "I2C0_SCL"}, {"P0", "UART0", "I2C0"}),
                          pin({"P0.1", "UART0_RX", "SPI0_MISO"}, {"P0", "UART0", "SPI0"}),
                          pin({"P1.0", "I2C0_SDA"}, {"P1", "I2C0"})};
    // The argument gives the chosen function per pin, with "" for none. The result has one state
    // per group, in the sorted group order.
    Ctrl ctrl = currentOf(pins, "state");
    QCOMPARE(ctrl.getCurrentChipGroups(), QStringList({"I2C0", "P0", "P1", "SPI0", "UART0"}));
    using S = Ctrl;
    QCOMPARE(ctrl.getCurrentChipGroupState({"", "", ""}),
             QList<S::GroupState>({S::NO_SELECT, S::NO_SELECT, S::NO_SELECT, S::NONE_SATE, S::NO_SELECT}));
    // Picking UART0_TX and I2C0_SDA leaves UART0 selected without warning and P0 warned as not
    // selected.
    QCOMPARE(ctrl.getCurrentChipGroupState({"UART0_TX", "", "I2C0_SDA"}),
             QList<S::GroupState>(
                 {S::NONE_SATE, S::WARN_NO_SELECT, S::NONE_SATE, S::NONE_SATE, S::SELECT_NO_WARN}));
    QCOMPARE(ctrl.getCurrentChipGroupState({"", "P0.1", "I2C0_SDA"}),
             QList<S::GroupState>(
                 {S::SELECT_NO_WARN, S::SELECT_NO_WARN, S::NONE_SATE, S::NONE_SATE, S::WARN_NO_SELECT}));
}

QTEST_GUILESS_MAIN(TestPinoutLib)
#include "test_pinout_lib.moc"

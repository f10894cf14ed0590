// The pinout tab's selection model: list forms, stored selection and
// configuration, pin function changes, chip type changes, configuration
// files and the change history, on the test chips of the fixture.
#include "config/config.h"
#include "pinout/pinout_model.h"
#include "pinout_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

// Registers PinsCfg with Qt's meta-type system so that QTest::addColumn<PinsCfg> and QFETCH can
// carry whole configuration lists in data rows.
Q_DECLARE_METATYPE(PinsCfg)

using namespace fixture;

namespace {

// Default selection of the eight-pin chip at index 0: pin 0 is fixed to VDD, pin 6 to RESET and
// pin 7 starts on SWD_CLK. The storedSelection rows expect exactly this list whenever a stored
// selection is rejected.
const QStringList kBigDefault{"VDD", "", "", "", "", "", "RESET", "SWD_CLK"};

// A library folder, a settings store and a model over them.
struct Tab {
    // Holds lib.json and every file a test saves; it is removed when the Tab is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<PinoutLibCtrl> lib;
    FaceConfig cfg{QStringLiteral("unused_config.temp")};
    // Declared last so it is destroyed first, before the library and the settings store it was
    // built from.
    std::unique_ptr<PinoutModel> model;

    explicit Tab(const QJsonObject& library = tabLib()) {
        writeFile(dir.path() + "/lib.json", bytes(library));
        lib = std::make_unique<PinoutLibCtrl>(dir.path());
        lib->loadLibFromInLibPath();
        // Points the chip resource folder at a path that does not exist; configFileRoundTrip
        // checks that this value survives a save and a load.
        cfg.setStrCfgValue("CHIP_RES_DIR", dir.path() + "/none");
        model = std::make_unique<PinoutModel>(*lib, cfg);
    }
    // Writes the chip index, the selection and the configuration keys first, then calls initData
    // so the model reads them. The defaults "[]" are empty lists in list form.
    void init(int chip = 0, const QString& sel = "[]", const QString& pcfg = "[]") {
        cfg.setIntCfgValue("PIN_CHIP_TYPE", chip);
        cfg.setStrCfgValue("PINOUT_SEL", sel);
        cfg.setStrCfgValue("PINS_CFG_SEL", pcfg);
        model->initData();
    }
    const PinoutChipData& d() const { return model->data(); }
    QString sel() const { return cfg.strCfg("PINOUT_SEL"); }
    // Parses what the model wrote back to PINS_CFG_SEL, so tests can compare the stored form with
    // the in-memory one.
    PinsCfg storedCfg() const { return PinoutModel::readCfgList(cfg.strCfg("PINS_CFG_SEL")); }
    // Returns -1 when the chip has no group with this name.
    int group(const QString& name) const { return d().group_list.indexOf(name); }
};

// Takes the list by value, so the caller's list stays unchanged; pin must be a valid index.
QStringList withPin(QStringList sel, int pin, const QString& fun) {
    sel[pin] = fun;
    return sel;
}

} // namespace

// QtTest pairs each slot ending in _data with the test of the same name and runs that test once
// per row; each test builds its own Tab, so tests share no model state.
class TestPinoutModel : public QObject {
    Q_OBJECT
private slots:
    void listFormRoundTrip_data();
    void listFormRoundTrip();
    void plainListFormBytes();
    void readCfgList_data();
    void readCfgList();
    void storedSelection_data();
    void storedSelection();
    void pinFunctionChange_data();
    void pinFunctionChange();
    void configurationDefaults();
    void storedConfigurationChecked_data();
    void storedConfigurationChecked();
    void chipTypeChange();
    void chipIndexFallback();
    void noLibrary();
    void configFileRoundTrip();
    void configFileLoading_data();
    void configFileLoading();
    void configFileSaveFails();
    void history();
};

void TestPinoutModel::listFormRoundTrip_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("plain") << QStringList{"P0.1", "", "UART0_TX"};
    QTest::newRow("single quote") << QStringList{"it's", "a'b'"};
    QTest::newRow("double quote") << QStringList{"say \"x\""};
    QTest::newRow("backslash") << QStringList{"a\\b", "\\", "\\u0041"};
    QTest::newRow("controls") << QStringList{"a\nb", "\t", QString(QChar(0x7f)), QString(QChar(1))};
    QTest::newRow("non-ascii") << QStringList{"功能", "ÄÖ"};
    QTest::newRow("empty list") << QStringList{};
}

// Checks that toListForm followed by readTextList returns the texts unchanged, through quotes,
// backslashes, control characters, non-ASCII and the empty list.
void TestPinoutModel::listFormRoundTrip() {
    QFETCH(QStringList, texts);
    const QString form = PinoutModel::toListForm(texts);
    QCOMPARE(PinoutModel::readTextList(form), std::optional<QStringList>(texts));
    // Builds one group with an entry {t, 1, -7} per text, plus an empty group, so negative numbers
    // and empty groups must survive a round trip as well.
    PinsCfg cfg;
    GroupCfg g;
    for (const QString& t : texts)
        g.append({t, 1, -7});
    cfg << g << GroupCfg{};
    QCOMPARE(PinoutModel::readCfgList(PinoutModel::toListForm(cfg)), cfg);
}

void TestPinoutModel::plainListFormBytes() {
    QCOMPARE(PinoutModel::toListForm(QStringList{"VDD", "", "功能"}), QString("['VDD', '', '功能']"));
    QCOMPARE(PinoutModel::toListForm(PinsCfg{{{"ADC_CH0", 1, 0}, {"X", 0, 16000000}}, {}}),
             QString("[[['ADC_CH0', 1, 0], ['X', 0, 16000000]], []]"));
    QCOMPARE(PinoutModel::toListForm(QStringList{"a'b"}), QString("['a\\u0027b']"));
}

// An entry is kept only when it is exactly [text, int, int]. A top level that is not a list, or
// nesting 100000 deep, yields an empty PinsCfg.
void TestPinoutModel::readCfgList_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<PinsCfg>("expected");
    QTest::newRow("garbage") << "x[" << PinsCfg{};
    QTest::newRow("object") << "{'a': 1}" << PinsCfg{};
    QTest::newRow("deep nesting") << QString(100000, '[') + QString(100000, ']') << PinsCfg{};
    // Only A and G pass: B is too short, C has a text number, 5 is not a text name, 1.5 is not an
    // integer, E has four elements and 'F' is not a list.
    QTest::newRow("bad entries dropped") << "[[['A', 1, 0], ['B', 1], ['C', '1', 0], [5, 1, 0], ['D', 1.5, "
                                            "0], ['E', 1, 0, 0], 'F', ['G', 0, 2]]]"
                                         << PinsCfg{{{"A", 1, 0}, {"G", 0, 2}}};
    // 1e300 and 2147483648 fall outside int and drop their entries, while INT_MIN and INT_MAX are
    // kept.
    QTest::newRow("huge numbers")
        << "[[['A', 1e300, 0], ['B', 0, 2147483648], ['C', -2147483648, 2147483647]]]"
        << PinsCfg{{{"C", INT_MIN, INT_MAX}}};
    // A group that is not a list becomes an empty group in the same place, so three groups stay
    // three.
    QTest::newRow("non-list group") << "[5, 'x', [['A', 0, 0]]]" << PinsCfg{{}, {}, {{"A", 0, 0}}};
}

void TestPinoutModel::readCfgList() {
    QFETCH(QString, text);
    QFETCH(PinsCfg, expected);
    QCOMPARE(PinoutModel::readCfgList(text), expected);
}

// The whole stored selection is replaced by the default when it is unreadable, has nine entries
// for eight pins, changes the power pin, names a function the pin lacks, or holds a non-text
// entry.
void TestPinoutModel::storedSelection_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("expected");
    const QStringList d = kBigDefault;
    QTest::newRow("unreadable") << "['VDD'" << d;
    QTest::newRow("one too many") << PinoutModel::toListForm(d + QStringList{""}) << d;
    QTest::newRow("power pin empty") << PinoutModel::toListForm(withPin(d, 0, "")) << d;
    QTest::newRow("unknown function") << PinoutModel::toListForm(withPin(d, 1, "SPI0_CS")) << d;
    QTest::newRow("not a text") << "['VDD', 1, '', '', '', '', 'RESET', 'SWD_CLK']" << d;
    // Pin 7 may be left empty, so this list is accepted as stored.
    QTest::newRow("NC pin empty, SWD freed")
        << PinoutModel::toListForm(withPin(d, 7, "")) << withPin(d, 7, "");
    // UART0_TX on both pins 1 and 3: pin 3 keeps it and pin 1 is cleared, rather than the whole
    // list being rejected.
    QTest::newRow("function on two IO pins: later pin keeps it")
        << PinoutModel::toListForm(withPin(withPin(d, 1, "UART0_TX"), 3, "UART0_TX"))
        << withPin(d, 3, "UART0_TX");
}

void TestPinoutModel::storedSelection() {
    QFETCH(QString, stored);
    QFETCH(QStringList, expected);
    Tab t;
    t.init(0, stored);
    QCOMPARE(t.d().pin_sel_str, expected);
    // fun_idx is the position of the selected name in the pin's list of function names, or -1 for
    // an empty pin.
    for (int i = 0; i < expected.size(); ++i) {
        const int f =
            expected[i].isEmpty() ? -1 : PinoutLibCtrl::getFunsName(t.d().pins_fun[i]).indexOf(expected[i]);
        QCOMPARE(t.d().pin_sel_idx[i].fun_idx, f);
    }
    QCOMPARE(t.d().pin_sel_idx[0].mode, int(PinoutLibCtrl::POW_PIN));
}

// Every row starts from the default with UART0_TX on pin 1; rejected changes must leave that list
// untouched.
void TestPinoutModel::pinFunctionChange_data() {
    QTest::addColumn<int>("pin");
    QTest::addColumn<QString>("fun");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("expected");
    const QStringList d = withPin(kBigDefault, 1, "UART0_TX");
    QTest::newRow("moves UART0_TX, frees pin 2")
        << 3 << "UART0_TX" << true << withPin(withPin(d, 1, ""), 3, "UART0_TX");
    QTest::newRow("reset state") << 1 << "" << true << withPin(d, 1, "");
    // The pin's own name counts as one of its functions, so P0.1 is accepted on pin 2.
    QTest::newRow("pin name as function") << 2 << "P0.1" << true << withPin(d, 2, "P0.1");
    QTest::newRow("index -1") << -1 << "" << false << d;
    // Indexes -1 and 8 fall outside the eight pins. The power, reset and NC pins refuse any
    // change, and pin 2 does not offer UART0_TX.
    QTest::newRow("index past end") << 8 << "" << false << d;
    QTest::newRow("power pin") << 0 << "" << false << d;
    QTest::newRow("reset pin") << 6 << "RESET" << false << d;
    QTest::newRow("NC pin") << 4 << "" << false << d;
    QTest::newRow("name the pin lacks") << 2 << "UART0_TX" << false << d;
}

void TestPinoutModel::pinFunctionChange() {
    QFETCH(int, pin);
    QFETCH(QString, fun);
    QFETCH(bool, accepted);
    QFETCH(QStringList, expected);
    Tab t;
    t.init(0, PinoutModel::toListForm(withPin(kBigDefault, 1, "UART0_TX")));
    QCOMPARE(t.model->pinSelectUpdated(pin, fun), accepted);
    QCOMPARE(t.d().pin_sel_str, expected);
    // An accepted change is written to PINOUT_SEL at once, as the list form of the new selection.
    if (accepted)
        QCOMPARE(t.sel(), PinoutModel::toListForm(expected));
    // On pin 1, UART0_TX sits at index 1 of the pin's function names; it is -1 once the pin is
    // cleared.
    QCOMPARE(t.d().pin_sel_idx[1].fun_idx, expected[1].isEmpty() ? -1 : 1);
    const QList<PinStateRules::GroupState> states = t.model->groupStates();
    // groupStates has one entry per group, whether or not the change was accepted.
    QCOMPARE(states.size(), t.d().group_list.size());
}

// Default configuration entries by group: I2C pins get {name, 1, 1}, ADC channels {name, 1, 0},
// port pins {name, 0, 0}, and TIMER0_OUT none. The full list is also written to PINS_CFG_SEL.
void TestPinoutModel::configurationDefaults() {
    Tab t;
    QStringList sel = kBigDefault;
    sel[1] = "I2C0_SCL";
    sel[2] = "I2C0_SDA";
    sel[5] = "TIMER0_OUT";
    sel[7] = "ADC_CH0";
    t.init(0, PinoutModel::toListForm(sel));
    const PinsCfg& c = t.d().pins_cfg_sel;
    QCOMPARE(c.size(), 7);
    QCOMPARE(c[t.group("I2C0")], (GroupCfg{{"I2C0_SCL", 1, 1}, {"I2C0_SDA", 1, 1}}));
    QCOMPARE(c[t.group("ADC")], (GroupCfg{{"ADC_CH0", 1, 0}}));
    QCOMPARE(c[t.group("P0")], GroupCfg{}); // no port pin selected
    QCOMPARE(c[t.group("PWM0")], GroupCfg{});
    QCOMPARE(c[t.group("TIMER0")], GroupCfg{}); // outputs get no default entry
    QCOMPARE(t.storedCfg(), c);

    // A selected port pin gets [name, 0, 0].
    Tab p;
    p.init(0, PinoutModel::toListForm(withPin(kBigDefault, 3, "P0.2")));
    QCOMPARE(p.d().pins_cfg_sel[p.group("P0")], (GroupCfg{{"P0.2", 0, 0}}));
}

void TestPinoutModel::storedConfigurationChecked_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<PinsCfg>("expected");
    // Groups: ADC, I2C0, P0, PWM0, SWD, TIMER0, UART0; nothing selected
    // but SWD_CLK, so no group has defaults.
    const PinsCfg empty7{{}, {}, {}, {}, {}, {}, {}};
    // An empty stored list is padded to one empty group per group of the chip, seven in all.
    QTest::newRow("empty") << "[]" << empty7;
    // Stored entries are kept as they are, also outside the pane's choices.
    PinsCfg fixed = empty7;
    fixed[0] = {{"ADC_CH0", 5, 3}};
    fixed[1] = {{"I2C0_SDA", 1, 2}, {"I2C0_SCL", 0, 1}};
    fixed[2] = {{"P0.2", 1, 2}, {"P0.3", -1, 3}};
    fixed[5] = {{"TIMER0_OUT", 1, 64000001}, {"TIMER0_IN", 1, 0}};
    fixed[6] = {{"UNKNOWN", 99, 99}};
    // Values outside the pane's choices are kept, and so is an eighth group that BIG does not
    // have; the result keeps all eight groups.
    QTest::newRow("out of choice kept as stored")
        << "[[['ADC_CH0', 5, 3]], [['I2C0_SDA', 1, 2], ['I2C0_SCL', 0, 1]], [['P0.2', 1, 2], ['P0.3', -1, "
           "3]],"
           " [], [], [['TIMER0_OUT', 1, 64000001], ['TIMER0_IN', 1, 0]], [['UNKNOWN', 99, 99]], [['EXTRA', "
           "0, 0]]]"
        << (PinsCfg(fixed) << GroupCfg{{"EXTRA", 0, 0}});
    PinsCfg edge = empty7;
    // 64000000 and 1 are kept as frequency values, and so is a duplicate TIMER0_OUT entry.
    edge[5] = {{"TIMER0_OUT", 0, 64000000}, {"TIMER0_OUT", 0, 1}};
    QTest::newRow("frequency bounds kept")
        << "[[], [], [], [], [], [['TIMER0_OUT', 0, 64000000], ['TIMER0_OUT', 0, 1]]]" << edge;
}

void TestPinoutModel::storedConfigurationChecked() {
    QFETCH(QString, stored);
    QFETCH(PinsCfg, expected);
    Tab t;
    t.init(0, "[]", stored);
    QCOMPARE(t.d().pins_cfg_sel, expected);
    QCOMPARE(t.storedCfg(), expected);
}

void TestPinoutModel::chipTypeChange() {
    Tab t;
    // SMALL, at index 2, has three groups, so its configuration list has three entries.
    t.init(2); // SMALL: groups P0, SWD, UART0
    QCOMPARE(t.d().chip_name, QString("SMALL"));
    QCOMPARE(t.d().pins_cfg_sel.size(), 3);
    QVERIFY(t.model->pinSelectUpdated(1, "UART0_TX"));
    t.model->setGroupCfg(0, {{"P0.1", 1, 2}});

    // Choosing the current chip returns CHIP_SAME. Indexes 3 and -1 are refused and leave
    // PIN_CHIP_TYPE, the loaded image and chipIndex at 2.
    QCOMPARE(t.model->setChipTypeChanged(2), PinoutModel::CHIP_SAME);
    QCOMPARE(t.model->setChipTypeChanged(3), PinoutModel::CHIP_REFUSED);
    QCOMPARE(t.model->setChipTypeChanged(-1), PinoutModel::CHIP_REFUSED);
    QCOMPARE(t.cfg.intCfg("PIN_CHIP_TYPE"), 2);
    QVERIFY(t.lib->hasCurrentImage());
    QCOMPARE(t.model->chipIndex(), 2);

    // To BIG (7 groups): the list grows to 7, the kept first element stays.
    QCOMPARE(t.model->setChipTypeChanged(0), PinoutModel::CHIP_CHANGED);
    QCOMPARE(t.cfg.intCfg("PIN_CHIP_TYPE"), 0);
    QCOMPARE(t.d().pin_sel_str, kBigDefault);
    QCOMPARE(t.sel(), PinoutModel::toListForm(kBigDefault));
    QCOMPARE(t.d().pins_cfg_sel.size(), 7);
    QCOMPARE(t.d().pins_cfg_sel[0], (GroupCfg{{"P0.1", 1, 2}}));
    QCOMPARE(t.storedCfg(), t.d().pins_cfg_sel);

    // BIG2 shares the packaging: a selection made on BIG must not come back
    // after switching to BIG2 and restarting.
    QVERIFY(t.model->pinSelectUpdated(3, "PWM0_CH0"));
    // Switching to BIG2 writes BIG2's default selection to PINOUT_SEL, so a fresh initData finds
    // no trace of the PWM0_CH0 choice made on BIG.
    QCOMPARE(t.model->setChipTypeChanged(1), PinoutModel::CHIP_CHANGED);
    QCOMPARE(t.sel(), PinoutModel::toListForm(kBigDefault));
    t.model->initData();
    QCOMPARE(t.d().chip_name, QString("BIG2"));
    QCOMPARE(t.d().pin_sel_str, kBigDefault);
}

// Index 7 has no chip, so the model falls back to index 0 and writes 0 back to PIN_CHIP_TYPE.
void TestPinoutModel::chipIndexFallback() {
    Tab t;
    t.init(7);
    QCOMPARE(t.model->chipIndex(), 0);
    QCOMPARE(t.cfg.intCfg("PIN_CHIP_TYPE"), 0);
    QCOMPARE(t.d().chip_name, QString("BIG"));
    // Each item is the chip name followed by its package, in library order.
    QCOMPARE(t.model->chipItems(), (QStringList{"BIG QFN 8-PIN", "BIG2 QFN 8-PIN", "SMALL QFN 4-PIN"}));
}

// With no lib.json in the folder there is no chip: zero pins, every edit and chip change refused,
// no group states and nothing to undo.
void TestPinoutModel::noLibrary() {
    QTemporaryDir dir;
    PinoutLibCtrl lib(dir.path());
    lib.loadLibFromInLibPath();
    FaceConfig cfg("unused_config.temp");
    PinoutModel model(lib, cfg);
    model.initData();
    QVERIFY(!model.hasChip());
    QCOMPARE(model.data().chip_pins, 0);
    QVERIFY(!model.pinSelectUpdated(0, ""));
    QCOMPARE(model.setChipTypeChanged(1), PinoutModel::CHIP_REFUSED);
    QVERIFY(model.groupStates().isEmpty());
    QVERIFY(!model.undo());
}

void TestPinoutModel::configFileRoundTrip() {
    Tab t;
    t.init(0);
    QVERIFY(t.model->pinSelectUpdated(2, "I2C0_SDA"));
    t.model->setGroupCfg(t.group("I2C0"), {{"I2C0_SDA", 0, 1}});
    const QString path = t.dir.path() + "/Pinout_Config.ini";
    QVERIFY(t.model->saveConfigToFile(path));
    const QByteArray text = readFile(path);
    // The saved file has four newline-ended lines, starting with the chip index and then the
    // resource folder.
    QCOMPARE(text.count('\n'), 4);
    QVERIFY(text.startsWith("PIN_CHIP_TYPE=0\nCHIP_RES_DIR="));

    Tab u;
    u.init(2);
    // Loading into a Tab on chip 2 returns 1 and switches it to chip 0, with the saved selection,
    // configuration and CHIP_RES_DIR.
    QCOMPARE(u.model->loadConfigFromFile(path), 1);
    QCOMPARE(u.model->chipIndex(), 0);
    QCOMPARE(u.d().pin_sel_str, t.d().pin_sel_str);
    QCOMPARE(u.d().pins_cfg_sel, t.d().pins_cfg_sel);
    QCOMPARE(u.cfg.strCfg("CHIP_RES_DIR"), t.cfg.strCfg("CHIP_RES_DIR"));
}

void TestPinoutModel::configFileLoading_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("chip");
    // A leading UTF-8 byte-order mark is skipped, so the first key still reads as PIN_CHIP_TYPE.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFPIN_CHIP_TYPE=2\n") << 1 << 2;
    // A file holding only CHIP_RES_DIR still counts as loaded and leaves chip 1 in place; a file
    // with only other tabs' keys returns -1.
    QTest::newRow("only the library folder") << QByteArray("CHIP_RES_DIR=elsewhere\n") << 1 << 1;
    QTest::newRow("other tabs' keys") << QByteArray("RF_SERIAL_BAUD=9600\nDFU_VID=1\n") << -1 << 1;
    // 0x2 is not decimal, so that line is ignored. The later line, with spaces around the key and
    // the value, sets chip 2.
    QTest::newRow("chip type not decimal") << QByteArray("PIN_CHIP_TYPE=0x2\nPIN_CHIP_TYPE = 2 \n") << 1 << 2;
    // An empty line, an empty key and a line without '=' are skipped; surrounding spaces and the
    // trailing \r are trimmed, giving chip 0.
    QTest::newRow("skipped lines") << QByteArray("\n=2\nPIN_CHIP_TYPE\n  PIN_CHIP_TYPE=0  \r\n") << 1 << 0;
    // One invalid UTF-8 sequence rejects the whole file, including its valid first line.
    QTest::newRow("not UTF-8") << QByteArray("PIN_CHIP_TYPE=2\n\xff\xfe") << -1 << 1;
    // 16 bytes plus 1048576 newlines exceed 1 MiB, so the file is refused before any key is
    // applied.
    QTest::newRow("over 1 MiB") << (QByteArray("PIN_CHIP_TYPE=2\n") + QByteArray(1 << 20, '\n')) << -1 << 1;
    // Unreadable lists still load with result 1; the selection and configuration fall back to
    // their defaults.
    QTest::newRow("garbage selection")
        << QByteArray("PINOUT_SEL=[[[[[[\nPINS_CFG_SEL=" + QByteArray(5000, '[') + "\n") << 1 << 1;
}

void TestPinoutModel::configFileLoading() {
    QFETCH(QByteArray, content);
    QFETCH(int, result);
    QFETCH(int, chip);
    Tab t;
    t.init(1);
    const QString path = t.dir.path() + "/in.ini";
    QVERIFY(writeFile(path, content));
    QCOMPARE(t.model->loadConfigFromFile(path), result);
    QCOMPARE(t.model->chipIndex(), chip);
    // Whatever the file held, the selection has one entry per pin and the configuration has at
    // least one group per chip group.
    QCOMPARE(t.d().pin_sel_str.size(), t.d().chip_pins);
    QCOMPARE(t.d().pins_cfg_sel.size() >= t.d().group_list.size(), true);
    QCOMPARE(t.model->loadConfigFromFile(t.dir.path() + "/missing.ini"), -1);
    QCOMPARE(t.model->loadConfigFromFile(t.dir.path()), -1);
}

void TestPinoutModel::configFileSaveFails() {
    Tab t;
    t.init(0);
    // Saving fails into a folder that does not exist and onto a path that is a directory.
    QVERIFY(!t.model->saveConfigToFile(t.dir.path() + "/no/such/folder/x.ini"));
    QVERIFY(!t.model->saveConfigToFile(t.dir.path()));
    // A failed save leaves the previous file whole.
    const QString path = t.dir.path() + "/keep.ini";
    QVERIFY(t.model->saveConfigToFile(path));
    const QByteArray before = readFile(path);
    // Makes the folder read-only so the next save cannot create or replace files in it.
    QFile::setPermissions(t.dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    QVERIFY(t.model->pinSelectUpdated(1, "UART0_TX"));
    const bool saved = t.model->saveConfigToFile(path);
    // Restores write permission before any check, so QTemporaryDir can still delete the folder.
    QFile::setPermissions(t.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Root bypasses file permissions, so the save may succeed there; the content is compared only
    // when it failed.
    if (::geteuid() != 0)
        QVERIFY(!saved);
    if (!saved)
        QCOMPARE(readFile(path), before);
}

void TestPinoutModel::history() {
    Tab t;
    t.init(0);
    QVERIFY(!t.model->canUndo());
    QVERIFY(t.model->pinSelectUpdated(1, "UART0_TX"));
    // Moving UART0_TX from pin 1 to pin 3 is one step, and undo reverses the move together with
    // the freed pin.
    QVERIFY(t.model->pinSelectUpdated(3, "UART0_TX")); // frees pin 2
    const QStringList moved = t.d().pin_sel_str;
    QVERIFY(t.model->undo());
    QCOMPARE(t.d().pin_sel_str, withPin(kBigDefault, 1, "UART0_TX"));
    // Undo also writes the restored selection back to PINOUT_SEL.
    QCOMPARE(t.sel(), PinoutModel::toListForm(t.d().pin_sel_str));
    QVERIFY(t.model->undo());
    QCOMPARE(t.d().pin_sel_str, kBigDefault);
    QVERIFY(!t.model->undo());
    QVERIFY(t.model->redo());
    QVERIFY(t.model->redo());
    QCOMPARE(t.d().pin_sel_str, moved);
    QVERIFY(!t.model->redo());

    // A new change drops the redo branch; an unchanged pick records nothing.
    QVERIFY(t.model->undo());
    QVERIFY(t.model->pinSelectUpdated(2, "P0.1"));
    QVERIFY(!t.model->canRedo());
    // Repeating the current pick still returns true but records no step, so one undo takes pin 2
    // back to empty.
    QVERIFY(t.model->pinSelectUpdated(2, "P0.1"));
    QVERIFY(t.model->undo());
    QCOMPARE(t.d().pin_sel_str[2], QString());

    // 50 steps at most.
    for (int i = 0; i < 60; ++i)
        QVERIFY(t.model->pinSelectUpdated(2, i % 2 ? "P0.1" : "I2C0_SDA"));
    // After 60 alternating changes, only the newest kUndoDepth steps remain undoable.
    int undone = 0;
    while (t.model->undo())
        ++undone;
    QCOMPARE(undone, PinoutModel::kUndoDepth);

    QVERIFY(t.model->pinSelectUpdated(2, "UART0_RX"));
    // A chip type change clears both the undo and the redo history.
    QCOMPARE(t.model->setChipTypeChanged(1), PinoutModel::CHIP_CHANGED);
    QVERIFY(!t.model->canUndo());
    QVERIFY(!t.model->canRedo());
}

// Runs the tests without a GUI application; the moc include supplies the meta-object code for the
// Q_OBJECT class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestPinoutModel)
#include "test_pinout_model.moc"

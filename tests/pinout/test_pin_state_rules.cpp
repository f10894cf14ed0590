// Pin function and group state rules, on hand-written group rows.
#include "pinout/pin_state_rules.h"

#include <QtTest>

using R = PinStateRules;
// Registering these types lets QTest::addColumn and QFETCH carry the enums and the state list as
// test data.
Q_DECLARE_METATYPE(R::GroupState)
Q_DECLARE_METATYPE(R::PinFunState)
Q_DECLARE_METATYPE(QList<R::PinFunState>)

namespace {

// "UART0_TX@1 UART0_RX@2": function name at pin number.
R::GroupRows rowsOf(const QString& text) {
    // Each "name@pin" item becomes one row: function name, pin number as text, pin name
    // "P0.<pin>", type "IO" and two descriptions. For example "UART0_TX@1" gives {"UART0_TX", "1",
    // "P0.1", …}.
    R::GroupRows rows;
    for (const QString& item : text.split(' ', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split('@');
        rows.append({parts.at(0), parts.at(1), QStringLiteral("P0.") + parts.at(1), "IO", "en", "cn"});
    }
    return rows;
}

// "1=UART0_TX 3=X": selection texts of 12 pins, the rest empty.
QStringList selOf(const QString& text) {
    // Pin numbers count from 1, so "3=X" sets sel[2] to "X". Numbers must lie from 1 to 12; every
    // slot not named stays empty, which means the pin is free.
    QStringList sel;
    for (int i = 0; i < 12; ++i)
        sel.append(QString());
    for (const QString& item : text.split(' ', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split('=');
        sel[parts.at(0).toInt() - 1] = parts.at(1);
    }
    return sel;
}

// The I2S master side sits on pins 1 to 4, the slave side on pins 5 to 8, and MCLK on pin 9.
const char* kI2s = "I2S0_M_CLK@1 I2S0_M_WS@2 I2S0_M_SDO@3 I2S0_M_SDI@4 I2S0_S_CLK@5 I2S0_S_WS@6 I2S0_S_SDO@7 "
                   "I2S0_S_SDI@8 I2S0_MCLK@9";

} // namespace

class TestPinStateRules : public QObject {
    Q_OBJECT
private slots:
    void funStateTransitions_data();
    void funStateTransitions();
    void funStateClaims();
    void combine_data();
    void combine();
    void ruleChoice_data();
    void ruleChoice();
    void groupRules_data();
    void groupRules();
    void directRuleCalls();
    void reasons_data();
    void reasons();
};

// Row old of table holds the expected next state for the starting state with enum value old, one
// column each for an empty selection, a selection of the function's own name, and a selection of
// another name. For example, starting state 4 stays H_S_FUN_O_H_U in all three columns.
void TestPinStateRules::funStateTransitions_data() {
    QTest::addColumn<R::PinFunState>("old");
    QTest::addColumn<QString>("sel");
    QTest::addColumn<R::PinFunState>("next");
    const R::PinFunState table[6][3] = {
        {R::H_FUN_A_N_S, R::H_S_FUN_O_A_N_S, R::A_FUN_U},
        {R::H_FUN_A_N_S, R::H_S_FUN_O_A_N_S, R::H_N_S_FUN_O_A_S},
        {R::H_S_FUN_O_A_N_S, R::H_S_FUN_O_A_N_S, R::H_S_FUN_O_H_U},
        {R::H_N_S_FUN_O_A_S, R::H_S_FUN_O_H_U, R::H_N_S_FUN_O_A_S},
        {R::H_S_FUN_O_H_U, R::H_S_FUN_O_H_U, R::H_S_FUN_O_H_U},
        {R::H_N_S_FUN_O_A_S, R::H_S_FUN_O_H_U, R::A_FUN_U},
    };
    const QStringList sels{"", "UART0_TX", "SPI0_CS"};
    for (int old = 0; old < 6; ++old) {
        for (int c = 0; c < 3; ++c) {
            // Rows are named "<old>/<column>", for example "5/taken".
            QTest::addRow("%d/%s", old,
                          c == 0   ? "free"
                          : c == 1 ? "selected"
                                   : "taken")
                << R::PinFunState(old) << sels.at(c) << table[old][c];
        }
    }
}

// Each case runs twice, with the signal text "TX" and with none, and both calls must report the
// function as a candidate and end in the same state.
void TestPinStateRules::funStateTransitions() {
    QFETCH(R::PinFunState, old);
    QFETCH(QString, sel);
    QFETCH(R::PinFunState, next);
    R::PinFunState state = old;
    QVERIFY(R::calcFunState("UART0_TX", sel, state, "TX"));
    QCOMPARE(state, next);
    state = old;
    QVERIFY(R::calcFunState("UART0_TX", sel, state));
    QCOMPARE(state, next);
}

// "UART0_RX" does not contain "TX", so the call returns false and leaves the state as it was.
void TestPinStateRules::funStateClaims() {
    R::PinFunState state = R::H_FUN_A_N_S;
    QVERIFY(!R::calcFunState("UART0_RX", "X", state, "TX"));
    QCOMPARE(state, R::H_FUN_A_N_S);
    // The name is upper-cased, the signal text is not.
    QVERIFY(R::calcFunState("uart0_tx", "", state, "TX"));
    QVERIFY(!R::calcFunState("UART0_TX", "", state, "tx"));
    // Selection texts compare exactly, letter case included.
    state = R::NO_FUN;
    QVERIFY(R::calcFunState("uart0_tx", "UART0_TX", state, "TX"));
    QCOMPARE(state, R::A_FUN_U);
}

// calcState combines the states of a group's pins: an empty list or only free pins gives
// NO_SELECT, and one pin that is both selected and taken is enough for SELECT_AND_WARN.
void TestPinStateRules::combine_data() {
    QTest::addColumn<QList<R::PinFunState>>("states");
    QTest::addColumn<R::GroupState>("expected");
    using L = QList<R::PinFunState>;
    QTest::newRow("empty") << L{} << R::NO_SELECT;
    QTest::newRow("no candidates, free") << L{R::NO_FUN, R::H_FUN_A_N_S} << R::NO_SELECT;
    QTest::newRow("selected") << L{R::H_S_FUN_O_A_N_S, R::H_FUN_A_N_S} << R::SELECT_NO_WARN;
    QTest::newRow("selected and taken in one") << L{R::H_S_FUN_O_H_U} << R::SELECT_AND_WARN;
    QTest::newRow("selected, other warned") << L{R::H_S_FUN_O_A_N_S, R::A_FUN_U} << R::SELECT_AND_WARN;
    QTest::newRow("warned only") << L{R::H_N_S_FUN_O_A_S, R::NO_FUN} << R::WARN_NO_SELECT;
    QTest::newRow("all taken") << L{R::A_FUN_U} << R::WARN_NO_SELECT;
}

void TestPinStateRules::combine() {
    QFETCH(QList<R::PinFunState>, states);
    QFETCH(R::GroupState, expected);
    QCOMPARE(R::calcState(states), expected);
}

// The rule is chosen by the group name's leading letters with case kept: "XUART" and "uart0" fall
// back to the normal rule, while "SPI" with no number still gets the SPI rule.
void TestPinStateRules::ruleChoice_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("kind");
    QTest::newRow("I2C0") << "I2C0" << int(R::I2C_RULE);
    QTest::newRow("UART1") << "UART1" << int(R::UART_RULE);
    QTest::newRow("SPI") << "SPI" << int(R::SPI_RULE);
    QTest::newRow("USB") << "USB" << int(R::USB_RULE);
    QTest::newRow("I2S0") << "I2S0" << int(R::I2S_RULE);
    QTest::newRow("ADC") << "ADC" << int(R::NORMAL_RULE);
    QTest::newRow("contains but not leading") << "XUART" << int(R::NORMAL_RULE);
    QTest::newRow("lower case") << "uart0" << int(R::NORMAL_RULE);
    QTest::newRow("P0") << "P0" << int(R::NORMAL_RULE);
}

void TestPinStateRules::ruleChoice() {
    QFETCH(QString, group);
    QFETCH(int, kind);
    QCOMPARE(int(R::getGroupRuleKind(group)), kind);
}

void TestPinStateRules::groupRules_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("sel");
    QTest::addColumn<R::GroupState>("expected");
    // UART0_RX has two candidate pins, so when pin 3 is taken, pin 2 is still free and the result
    // is SELECT_AND_WARN, not NONE_SATE.
    const QString uart = "UART0_TX@1 UART0_RX@2 UART0_RX@3";
    QTest::newRow("uart free") << "UART0" << uart << "" << R::NO_SELECT;
    QTest::newRow("uart tx selected") << "UART0" << uart << "1=UART0_TX" << R::SELECT_NO_WARN;
    QTest::newRow("uart rx pin taken") << "UART0" << uart << "1=UART0_TX 3=SPI0_MOSI" << R::SELECT_AND_WARN;
    QTest::newRow("uart tx and rx taken") << "UART0"
                                          << "UART0_TX@1 UART0_RX@2"
                                          << "1=A 2=B" << R::NONE_SATE;
    QTest::newRow("uart tx taken") << "UART0"
                                   << "UART0_TX@1 UART0_RX@2"
                                   << "1=A" << R::WARN_NO_SELECT;
    QTest::newRow("uart rx only") << "UART0"
                                  << "UART0_RX@2"
                                  << "" << R::NO_SELECT;
    QTest::newRow("uart no rows") << "UART0"
                                  << ""
                                  << "" << R::NONE_SATE;
    // A taken CTS or RTS pin counts, but a taken UART0_WAKE pin changes nothing, since the UART
    // rule does not look at that function.
    QTest::newRow("uart cts taken") << "UART0"
                                    << "UART0_TX@1 UART0_RX@2 UART0_CTS@3"
                                    << "3=A" << R::WARN_NO_SELECT;
    QTest::newRow("uart rts selected") << "UART0"
                                       << "UART0_TX@1 UART0_RX@2 UART0_RTS@3"
                                       << "3=UART0_RTS" << R::SELECT_NO_WARN;
    QTest::newRow("uart lower-case names") << "UART0"
                                           << "uart0_tx@1 uart0_rx@2"
                                           << "1=uart0_tx" << R::SELECT_NO_WARN;
    QTest::newRow("uart unclaimed row") << "UART0"
                                        << "UART0_TX@1 UART0_RX@2 UART0_WAKE@3"
                                        << "3=A" << R::NO_SELECT;
    QTest::newRow("i2c no sda") << "I2C0"
                                << "I2C0_SCL@1"
                                << "1=I2C0_SCL" << R::NONE_SATE;
    QTest::newRow("i2c free") << "I2C0"
                              << "I2C0_SCL@1 I2C0_SDA@2"
                              << "" << R::NO_SELECT;
    QTest::newRow("i2c sda taken") << "I2C0"
                                   << "I2C0_SCL@1 I2C0_SDA@2"
                                   << "1=I2C0_SCL 2=A" << R::NONE_SATE;
    // I2C1_SCL still has pin 3 after pin 1 is taken, so with SDA selected the group is selected
    // with a warning.
    QTest::newRow("i2c one scl pin taken") << "I2C1"
                                           << "I2C1_SCL@1 I2C1_SCL@3 I2C1_SDA@2"
                                           << "1=A 2=I2C1_SDA" << R::SELECT_AND_WARN;
    const QString spi = "SPI0_CS@1 SPI0_CLK@2 SPI0_MISO@3 SPI0_MOSI@4";
    QTest::newRow("spi free") << "SPI0" << spi << "" << R::NO_SELECT;
    // SPI needs CS and CLK plus at least one of MISO and MOSI: losing both data lines gives
    // NONE_SATE, losing only MOSI gives SELECT_AND_WARN, and a group without MISO rows is still
    // usable.
    QTest::newRow("spi data lines taken") << "SPI0" << spi << "1=SPI0_CS 2=SPI0_CLK 3=A 4=B" << R::NONE_SATE;
    QTest::newRow("spi mosi taken") << "SPI0" << spi << "1=SPI0_CS 2=SPI0_CLK 3=SPI0_MISO 4=B"
                                    << R::SELECT_AND_WARN;
    QTest::newRow("spi all selected")
        << "SPI0" << spi << "1=SPI0_CS 2=SPI0_CLK 3=SPI0_MISO 4=SPI0_MOSI" << R::SELECT_NO_WARN;
    QTest::newRow("spi without miso") << "SPI1"
                                      << "SPI1_CS@1 SPI1_CLK@2 SPI1_MOSI@4"
                                      << "" << R::NO_SELECT;
    QTest::newRow("spi without cs") << "SPI1"
                                    << "SPI1_CLK@2 SPI1_MISO@3 SPI1_MOSI@4"
                                    << "" << R::NONE_SATE;
    QTest::newRow("spi clk taken") << "SPI1" << spi << "2=A" << R::NONE_SATE;
    // SPI0_CSCLK goes to CS, which is offered first, so CLK's only pin is taken.
    QTest::newRow("spi cs claims cs+clk") << "SPI0"
                                          << "SPI0_CS@1 SPI0_CLK@2 SPI0_CSCLK@3 SPI0_MISO@4"
                                          << "2=A" << R::NONE_SATE;
    // USB needs both DM and DP: a missing or taken DP makes the group unusable even when DM is
    // selected.
    QTest::newRow("usb free") << "USB"
                              << "USB_DM@1 USB_DP@2"
                              << "" << R::NO_SELECT;
    QTest::newRow("usb dm selected") << "USB"
                                     << "USB_DM@1 USB_DP@2"
                                     << "1=USB_DM" << R::SELECT_NO_WARN;
    QTest::newRow("usb dp taken") << "USB"
                                  << "USB_DM@1 USB_DP@2"
                                  << "1=USB_DM 2=A" << R::NONE_SATE;
    QTest::newRow("usb no dp") << "USB"
                               << "USB_DM@1"
                               << "" << R::NONE_SATE;
    // In a port group each pin stands alone: all taken gives NONE_SATE, some taken gives
    // WARN_NO_SELECT, and a selected pin gives SELECT_NO_WARN.
    const QString port = "P0.0@1 P0.1@2 P0.2@3";
    QTest::newRow("port free") << "P0" << port << "" << R::NO_SELECT;
    QTest::newRow("port all taken") << "P0" << port << "1=A 2=B 3=C" << R::NONE_SATE;
    QTest::newRow("port one selected") << "P0" << port << "2=P0.1" << R::SELECT_NO_WARN;
    QTest::newRow("port one taken") << "P0" << port << "2=UART0_TX" << R::WARN_NO_SELECT;
    QTest::newRow("port selected and taken") << "P0" << port << "1=P0.0 2=X" << R::SELECT_AND_WARN;
    // A group with no rows is NONE_SATE under any rule.
    QTest::newRow("single no rows") << "ADC"
                                    << ""
                                    << "" << R::NONE_SATE;
    QTest::newRow("group by prefix only") << "XUART"
                                          << "XUART_TX@1"
                                          << "1=A" << R::NONE_SATE;
    // Pin 99 is past the 12 selection slots, so it counts as free.
    QTest::newRow("row pin beyond selection") << "ADC"
                                              << "ADC_CH0@99"
                                              << "" << R::NO_SELECT;
    // The I2S cases judge the master and slave sides separately, and MCLK counts for neither. With
    // pin 1 taken, M_CLK has no pin left and the master side is lost, which the table expects as
    // SELECT_AND_WARN; an extra M_CLK pin at 10 turns the same selection into WARN_NO_SELECT.
    QTest::newRow("i2s untouched") << "I2S0" << kI2s << "" << R::NO_SELECT;
    QTest::newRow("i2s master selected")
        << "I2S0" << kI2s << "1=I2S0_M_CLK 2=I2S0_M_WS 3=I2S0_M_SDO 4=I2S0_M_SDI" << R::SELECT_AND_WARN;
    QTest::newRow("i2s both sides selected")
        << "I2S0" << kI2s << "1=I2S0_M_CLK 2=I2S0_M_WS 3=I2S0_M_SDO 5=I2S0_S_CLK 6=I2S0_S_WS 7=I2S0_S_SDO"
        << R::SELECT_NO_WARN;
    QTest::newRow("i2s both sides none")
        << "I2S0" << kI2s << "1=A 2=A 3=A 4=A 5=B 6=B 7=B 8=B" << R::NONE_SATE;
    QTest::newRow("i2s master none, slave untouched") << "I2S0" << kI2s << "1=A" << R::SELECT_AND_WARN;
    QTest::newRow("i2s master warned, slave untouched") << "I2S0" << QString(kI2s) + " I2S0_M_CLK@10"
                                                        << "1=A" << R::WARN_NO_SELECT;
    QTest::newRow("i2s slave warned, master untouched") << "I2S0" << QString(kI2s) + " I2S0_S_WS@10"
                                                        << "6=A" << R::WARN_NO_SELECT;
    QTest::newRow("i2s mclk taken counts for no side") << "I2S0" << kI2s << "9=A" << R::NO_SELECT;
    QTest::newRow("i2s mclk selected counts for no side") << "I2S0" << kI2s << "9=I2S0_MCLK" << R::NO_SELECT;
    QTest::newRow("i2s slave data lines only") << "I2S0"
                                               << "I2S0_S_SDO@7 I2S0_S_SDI@8"
                                               << "" << R::NONE_SATE;
}

// The group name decides the rule; rowsOf and selOf build the rows and the 12 pin selections.
void TestPinStateRules::groupRules() {
    QFETCH(QString, group);
    QFETCH(QString, rows);
    QFETCH(QString, sel);
    QFETCH(R::GroupState, expected);
    QCOMPARE(R::calcGroupState(group, rowsOf(rows), selOf(sel)), expected);
}

// All six rule functions get the same rows, so only the row functions each rule looks at count:
// the SPI and I2S rules find none of theirs and give NONE_SATE.
void TestPinStateRules::directRuleCalls() {
    // The rule functions do not look at the group name.
    const R::GroupRows rows = rowsOf("X_TX@1 X_RX@2 X_SCL@3 X_SDA@4 X_DM@5 X_DP@6");
    const QStringList sel = selOf("1=X_TX 3=X_SCL 5=X_DM");
    QCOMPARE(R::calcUartGroupState(rows, sel), R::SELECT_NO_WARN);
    QCOMPARE(R::calcI2cGroupState(rows, sel), R::SELECT_NO_WARN);
    QCOMPARE(R::calcUsbGroupState(rows, sel), R::SELECT_NO_WARN);
    QCOMPARE(R::calcSpiGroupState(rows, sel), R::NONE_SATE);
    QCOMPARE(R::calcI2sGroupState(rows, sel), R::NONE_SATE);
    QCOMPARE(R::calcNormalGroupState(rows, sel), R::SELECT_NO_WARN);
    // A short selection list leaves the missing pins free.
    QCOMPARE(R::calcUartGroupState(rows, {"X_TX"}), R::SELECT_NO_WARN);
}

// explainGroupState must give the same state as calcGroupState and, in addition, the required
// functions with no rows (no_candidate) and each candidate pin held by another selection (taken).
// A pin selected for its own function is not listed.
void TestPinStateRules::reasons_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("sel");
    QTest::addColumn<R::GroupState>("state");
    QTest::addColumn<QStringList>("no_candidate");
    // "function@pin=holder" per taken candidate pin
    QTest::addColumn<QStringList>("taken");
    const QString uart = "UART0_TX@1 UART0_RX@2 UART0_RX@3";
    QTest::newRow("free") << "UART0" << uart << "" << R::NO_SELECT << QStringList() << QStringList();
    QTest::newRow("own pin is no conflict")
        << "UART0" << uart << "1=UART0_TX" << R::SELECT_NO_WARN << QStringList() << QStringList();
    QTest::newRow("rx pin taken") << "UART0" << uart << "1=UART0_TX 3=SPI0_MOSI" << R::SELECT_AND_WARN
                                  << QStringList() << QStringList{"UART0_RX@3=SPI0_MOSI"};
    QTest::newRow("both taken") << "UART0"
                                << "UART0_TX@1 UART0_RX@2"
                                << "1=A 2=B" << R::NONE_SATE << QStringList()
                                << QStringList{"UART0_TX@1=A", "UART0_RX@2=B"};
    // Flow control is optional: its absence is never named.
    QTest::newRow("uart without rows") << "UART0"
                                       << ""
                                       << "" << R::NONE_SATE << QStringList{"TX", "RX"} << QStringList();
    QTest::newRow("i2c without sda") << "I2C0"
                                     << "I2C0_SCL@4"
                                     << "4=I2C0_SCL" << R::NONE_SATE << QStringList{"SDA"} << QStringList();
    QTest::newRow("port pins taken") << "P0"
                                     << "P0_0@1 P0_1@2"
                                     << "1=UART0_TX 2=UART0_RX" << R::NONE_SATE << QStringList()
                                     << QStringList{"P0_0@1=UART0_TX", "P0_1@2=UART0_RX"};
    QTest::newRow("empty port group") << "ADC"
                                      << ""
                                      << "" << R::NONE_SATE << QStringList{"ADC"} << QStringList();
    // A row both CS and CLK match belongs to CS: the reason follows the rule.
    QTest::newRow("spi shared row") << "SPI0"
                                    << "SPI0_CS_CLK@1 SPI0_MISO@2"
                                    << "1=X" << R::NONE_SATE << QStringList{"CLK"}
                                    << QStringList{"SPI0_CS_CLK@1=X"};
    // Without an MCLK row, the only entry is the taken M_SDO pin, and MCLK is not named in
    // no_candidate.
    QTest::newRow("i2s mclk optional") << "I2S0" << QString(kI2s).remove(" I2S0_MCLK@9") << "3=Y"
                                       << R::WARN_NO_SELECT << QStringList() << QStringList{"I2S0_M_SDO@3=Y"};
    // Pin 40 is past the selection slots, so UART0_TX stays free and is not listed, and only RX at
    // pin 2 appears as taken.
    QTest::newRow("pin out of range is free")
        << "UART0"
        << "UART0_TX@40 UART0_RX@2"
        << "2=B" << R::WARN_NO_SELECT << QStringList() << QStringList{"UART0_RX@2=B"};
}

void TestPinStateRules::reasons() {
    QFETCH(QString, group);
    QFETCH(QString, rows);
    QFETCH(QString, sel);
    QFETCH(R::GroupState, state);
    QFETCH(QStringList, no_candidate);
    QFETCH(QStringList, taken);
    const R::GroupReason reason = R::explainGroupState(group, rowsOf(rows), selOf(sel));
    QCOMPARE(reason.state, state);
    QCOMPARE(reason.state, R::calcGroupState(group, rowsOf(rows), selOf(sel)));
    QCOMPARE(reason.no_candidate, no_candidate);
    QStringList got;
    for (const R::TakenPin& t : reason.taken) {
        got << QStringLiteral("%1@%2=%3").arg(t.function).arg(t.pin).arg(t.used_for);
        // Every taken entry must carry the pin name rowsOf built, "P0.<pin>", so the reason's pin
        // and pin name come from the same row.
        QCOMPARE(t.pin_name, QStringLiteral("P0.%1").arg(t.pin));
    }
    QCOMPARE(got, taken);
}

QTEST_GUILESS_MAIN(TestPinStateRules)
#include "test_pin_state_rules.moc"

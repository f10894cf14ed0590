// Device-tree overlay text: the worked example byte for byte, the writers'
// edge cases as table rows, names that cannot make labels, and every
// overlay compiled by the real device-tree compiler against a base tree made
// from the library.
#include "dtc_check.h"
#include "pinout/pinout_overlay.h"
#include "pinout_fixture.h"
#include "res/pinout_lib_ctrl.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace fixture;

namespace {

using GroupRows = PinStateRules::GroupRows;

// A chip made from compact pin texts "funs;groups": funs separated by
// commas, each "name[:type]" with a trailing "*" when it is the pin's
// selected function.
struct Chip {
    // True only when the generated library passed the checker; the other fields stay empty
    // otherwise.
    bool ok = false;
    ChipPackaging pack;
    QStringList groups;
    // One list of rows per group, in the order of groups; each row is a string list read by
    // position.
    QList<GroupRows> rows;
    // One entry per pin in pin order: the bare selected function name, or an empty string when no
    // function carried "*".
    QStringList sel;
};

// Parses each compact text and loads the result as a one-packaging library through the application
// checker. For example, "P2.1,TIMER0_CH0:O*;TIMER0" gives functions "P2.1" and "TIMER0_CH0:O",
// group TIMER0 and selection TIMER0_CH0.
Chip makeChip(const QStringList& pins) {
    Chip chip;
    QJsonArray json_pins;
    for (const QString& p : pins) {
        const QStringList parts = p.split(QLatin1Char(';'));
        QStringList funs = parts.at(0).split(QLatin1Char(','));
        QString selected;
        for (QString& f : funs) {
            if (f.endsWith(QLatin1Char('*'))) {
                f.chop(1);
                // The ":type" part is dropped because selections are compared with bare function
                // names.
                selected = f.section(QLatin1Char(':'), 0, 0);
            }
        }
        // A text with an empty group part, such as "NC:NC;", gives a pin in no group.
        const QStringList groups = parts.value(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        json_pins.append(pin(funs, groups));
        chip.sel.append(selected);
    }
    const QJsonObject lib = library({packaging(1, {int(pins.size())}, json_pins)}, {chipType("C", "Q", 1)});
    const LibResult loaded = PinoutLibCtrl::getAndCheckLibDatas(QJsonDocument(lib));
    if (!loaded.first)
        return chip;
    chip.pack = loaded.second.packagings.at(0);
    chip.groups = PinoutLibCtrl::getGroupsImage(chip.pack);
    for (const QString& g : chip.groups)
        chip.rows.append(PinoutLibCtrl::getChipGroupPinImage(chip.pack, g));
    chip.ok = true;
    return chip;
}

// "GROUP=NAME/mode/value,NAME/mode/value;GROUP2=..." in the chip's group order.
PinsCfg makeCfg(const QStringList& groups, const QString& text) {
    PinsCfg cfg;
    // Every group first gets an empty GroupCfg, so indices match the group list even for groups
    // the text never mentions; an empty text leaves them all empty.
    for (int i = 0; i < groups.size(); ++i)
        cfg.append(GroupCfg());
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int g = groups.indexOf(part.section(QLatin1Char('='), 0, 0));
        for (const QString& e : part.section(QLatin1Char('='), 1).split(QLatin1Char(','))) {
            const QStringList f = e.split(QLatin1Char('/'));
            // "TIMER1_CH0/0/32000" becomes the entry {TIMER1_CH0, 0, 32000}; each entry needs all
            // three slash-separated parts.
            cfg[g].append({f.at(0), f.at(1).toInt(), f.at(2).toInt()});
        }
    }
    return cfg;
}

// The fixed frame that writeOverlayFileConfig puts around the pin lines; it is expected even when
// no line is written, as in the "nothing selected" row.
const QString kBodyHead = QStringLiteral("/ {\n\tsoc {\n\t\tpin-controller@40030000 {\n"
                                         "\t\t\t/* port, pin, pinmux_name, pinmux_sel [, flag1, ... ] */\n");
const QString kBodyTail = QStringLiteral("\t\t};\n\t};\n};\n\n");

// Text of one device node as the writer emits it. The freq line appears only when freq is given,
// so "0" expects "freq = <0>;" and an empty freq expects no line.
QString nodeText(const QString& name, const QString& refs, const QString& freq = QString()) {
    return QStringLiteral("&") + name + QStringLiteral(" {\n") +
           (freq.isEmpty() ? QString() : QStringLiteral("\tfreq = <") + freq + QStringLiteral(">;\n")) +
           QStringLiteral("\tpinctrl-0 = <") + refs + QStringLiteral(">;\n\tstatus = \"okay\";\n};\n\n");
}

QString pinLine(const QString& args) {
    return QStringLiteral("\t\t\tDT_LMQ_PINS(") + args + QStringLiteral(");\n");
}

// 32 pins, all no-connect and in no group except seven, each of those with its selected function
// marked.
QStringList workedExamplePins() {
    QStringList pins;
    for (int i = 0; i < 32; ++i)
        pins << QStringLiteral("NC:NC;");
    pins[2] = "P0.2*;P0";
    pins[3] = "P0.3*;P0";
    pins[6] = "P1.4,I2C0_SCL*;I2C0";
    pins[7] = "P1.5,I2C0_SDA*;I2C0";
    pins[11] = "P2.1,TIMER0_CH0:O*;TIMER0";
    pins[14] = "P4.6,UART0_TX:O*;UART0";
    pins[15] = "P4.7,UART0_RX:I*;UART0";
    return pins;
}

} // namespace

class TestPinoutOverlay : public QObject {
    Q_OBJECT
private slots:
    void workedExample();
    void writers_data();
    void writers();
    void unexportableNames_data();
    void unexportableNames();
    void lookups();
    void builtinEveryFunction();
};

void TestPinoutOverlay::workedExample() {
    const Chip chip = makeChip(workedExamplePins());
    QVERIFY(chip.ok);
    QCOMPARE(chip.groups, QStringList({"I2C0", "P0", "TIMER0", "UART0"}));
    const PinsCfg cfg = makeCfg(
        chip.groups, "I2C0=I2C0_SCL/1/1,I2C0_SDA/1/1;P0=P0.2/1/0,P0.3/0/2;TIMER0=TIMER0_CH0/0/1000000;"
                     "UART0=UART0_RX/1/1");
    const OverlayText out = PinoutOverlay(chip.groups, chip.rows, chip.sel, cfg).getOverlayText(2024);
    QVERIFY2(out.ok, qPrintable(out.error));
    // Only four pins get a DT_LMQ_PINS line: SDA, both port pins and UART0_RX. SCL, TX and the
    // timer output appear only as references. In the lines, mode 1 adds input-enable, value 1 adds
    // bias-pull-up and value 2 adds bias-pull-down.
    const QString expected = QStringLiteral(
        "/*\n * Copyright (c) 2024 Lumiqor Technology Co., Ltd.\n *\n * SPDX-License-Identifier: "
        "Apache-2.0\n */\n\n\n"
        "/ {\n"
        "\tsoc {\n"
        "\t\tpin-controller@40030000 {\n"
        "\t\t\t/* port, pin, pinmux_name, pinmux_sel [, flag1, ... ] */\n"
        "\t\t\tDT_LMQ_PINS(p1, 5, i2c0_sda, LMQ4720_PIN_FUNC_P15_I2C0_SDA, bias-pull-up, input-enable);\n"
        "\t\t\tDT_LMQ_PINS(p0, 2, gpio, LMQ4720_PIN_FUNC_P02_GPIO, input-enable);\n"
        "\t\t\tDT_LMQ_PINS(p0, 3, gpio, LMQ4720_PIN_FUNC_P03_GPIO, bias-pull-down);\n"
        "\t\t\tDT_LMQ_PINS(p4, 7, uart0_rx, LMQ4720_PIN_FUNC_P47_UART0_RX, bias-pull-up, input-enable);\n"
        "\t\t};\n"
        "\t};\n"
        "};\n"
        "\n"
        "&i2c0 {\n"
        "\tpinctrl-0 = <&p1_4_i2c0_scl &p1_5_i2c0_sda>;\n"
        "\tstatus = \"okay\";\n"
        "};\n"
        "\n"
        "&p0 {\n"
        "\tpinctrl-0 = <&p0_2_gpio &p0_3_gpio>;\n"
        "\tstatus = \"okay\";\n"
        "};\n"
        "\n"
        "&timer0 {\n"
        "\tfreq = <1000000>;\n"
        "\tpinctrl-0 = <&p2_1_timer0_ch0>;\n"
        "\tstatus = \"okay\";\n"
        "};\n"
        "\n"
        "&uart0 {\n"
        "\tpinctrl-0 = <&p4_7_uart0_rx &p4_6_uart0_tx>;\n"
        "\tstatus = \"okay\";\n"
        "};\n"
        "\n");
    // Byte-for-byte comparison. uart0 lists rx on P4.7 before tx on P4.6, so reference order is
    // not pin order.
    QCOMPARE(out.text, expected);

    // Compiles with the real compiler against a base tree made from the packaging. Ports P1, P2
    // and P4 carry only other functions' pins, so they must keep the base tree's disabled status.
    const DtcResult dtc = DtcCheck(chip.pack).compile(out.text);
    QVERIFY2(dtc.ok, qPrintable(dtc.error));
    for (const char* node : {"i2c0", "p0", "timer0", "uart0"})
        QCOMPARE(DtcCheck::nodeProps(dtc.tree, node).value("status"), QString("\"okay\""));
    for (const char* node : {"p1", "p2", "p4"})
        QCOMPARE(DtcCheck::nodeProps(dtc.tree, node).value("status"), QString("\"disabled\""));
    // The compiler prints cells in hex, so 1000000 reads back as 0xf4240.
    QCOMPARE(DtcCheck::nodeProps(dtc.tree, "timer0").value("freq"), QString("<0xf4240>"));
    const auto sda = DtcCheck::nodeProps(dtc.tree, "p1_5_i2c0_sda");
    QVERIFY(sda.contains("bias-pull-up") && sda.contains("input-enable") && sda.contains("pinmux"));
    const auto p03 = DtcCheck::nodeProps(dtc.tree, "p0_3_gpio");
    // P0.3 was set with mode 0, so it carries only the pull flag and no input-enable.
    QVERIFY(p03.contains("bias-pull-down") && !p03.contains("input-enable"));
}

void TestPinoutOverlay::writers_data() {
    QTest::addColumn<QStringList>("pins");
    QTest::addColumn<QString>("cfg");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("nodes");

    // With nothing selected no line or node is written, but the frame is still emitted.
    QTest::newRow("nothing selected") << QStringList{"P0.1,UART0_TX:O;UART0", "P0.2;P0"} << ""
                                      << ""
                                      << "";
    // ADC and CLKTRIM groups count input functions only, so a selected ADC output yields neither a
    // line nor a node.
    QTest::newRow("adc output selected gives nothing") << QStringList{"P0.1,ADC_CH0:O*;ADC"} << ""
                                                       << ""
                                                       << "";
    // An uncounted row is never checked. A pin name that unexportableNames shows being refused
    // therefore does not fail this export.
    QTest::newRow("uncounted row with a bad pin name") << QStringList{"PA.1,ADC_CH0:O*;ADC"} << ""
                                                       << ""
                                                       << "";
    // The input's entry, mode 1 and value 2, becomes pull-down plus input-enable; the selected
    // output on pin 2 is left out of the references.
    QTest::newRow("adc counts inputs only")
        << QStringList{"P0.1,ADC_CH0:I*;ADC", "P0.2,ADC_CH1:O*;ADC"} << "ADC=ADC_CH0/1/2"
        << pinLine("p0, 1, adc_ch0, LMQ4720_PIN_FUNC_P01_ADC_CH0, bias-pull-down, input-enable")
        << nodeText("adc", "&p0_1_adc_ch0");
    QTest::newRow("clktrim input") << QStringList{"P0.7,CLKTRIM_IN:I*;CLKTRIM"} << ""
                                   << pinLine(
                                          "p0, 7, clktrim_in, LMQ4720_PIN_FUNC_P07_CLKTRIM_IN, input-enable")
                                   << nodeText("clktrim", "&p0_7_clktrim_in");
    // Only the MISO input gets a line, though all four functions are referenced, in name order
    // with CLK ahead of CS.
    QTest::newRow("spi line for MISO only")
        << QStringList{"P0.1,SPI0_CS:O*;SPI0", "P0.2,SPI0_CLK:O*;SPI0", "P0.3,SPI0_MISO:I*;SPI0",
                       "P0.4,SPI0_MOSI:O*;SPI0"}
        << "" << pinLine("p0, 3, spi0_miso, LMQ4720_PIN_FUNC_P03_SPI0_MISO, input-enable")
        << nodeText("spi0", "&p0_2_spi0_clk &p0_1_spi0_cs &p0_3_spi0_miso &p0_4_spi0_mosi");
    // After four references the list continues on a new line indented by three tabs.
    QTest::newRow("six i2s pins wrap after the fourth")
        << QStringList{"P0.1,I2S0_M_CLK:O*;I2S0", "P0.2,I2S0_M_WS:O*;I2S0", "P0.3,I2S0_M_SDO:O*;I2S0",
                       "P0.4,I2S0_M_SDI:I*;I2S0", "P0.5,I2S0_MCLK:O*;I2S0", "P0.6,I2S0_S_SDI:I*;I2S0"}
        << ""
        << pinLine("p0, 4, i2s0_m_sdi, LMQ4720_PIN_FUNC_P04_I2S0_M_SDI, input-enable") +
               pinLine("p0, 6, i2s0_s_sdi, LMQ4720_PIN_FUNC_P06_I2S0_S_SDI, input-enable")
        << nodeText("i2s0", "&p0_5_i2s0_mclk &p0_1_i2s0_m_clk &p0_4_i2s0_m_sdi &p0_3_i2s0_m_sdo\n"
                            "\t\t\t&p0_2_i2s0_m_ws &p0_6_i2s0_s_sdi");
    // P1.4 with mode 0 and value 0 has no flag, and P1.10 has no entry, so neither gets a line.
    // Both are still referenced, with P1.10 after the wrap.
    QTest::newRow("port pull and mode words")
        << QStringList{"P1.1*;P1", "P1.2*;P1", "P1.3*;P1", "P1.4*;P1", "P1.10*;P1"}
        << "P1=P1.1/1/0,P1.2/0/2,P1.3/1/1,P1.4/0/0"
        << pinLine("p1, 1, gpio, LMQ4720_PIN_FUNC_P11_GPIO, input-enable") +
               pinLine("p1, 2, gpio, LMQ4720_PIN_FUNC_P12_GPIO, bias-pull-down") +
               pinLine("p1, 3, gpio, LMQ4720_PIN_FUNC_P13_GPIO, bias-pull-up, input-enable")
        << nodeText("p1", "&p1_1_gpio &p1_2_gpio &p1_3_gpio &p1_4_gpio\n\t\t\t&p1_10_gpio");
    // A timer output without any entry makes the node carry freq 0. The output gets no line, and
    // the input gets input-enable.
    QTest::newRow("timer output without entry gives freq 0")
        << QStringList{"P0.1,TIMER0_OUT:O*;TIMER0", "P0.2,TIMER0_IN:I*;TIMER0"} << ""
        << pinLine("p0, 2, timer0_in, LMQ4720_PIN_FUNC_P02_TIMER0_IN, input-enable")
        << nodeText("timer0", "&p0_2_timer0_in &p0_1_timer0_out", "0");
    // CH0/1/5 is skipped because it has mode 1, so CH0/0/32000 decides; CH1's entry is never read.
    QTest::newRow("timer frequency from the first output's mode-0 entry")
        << QStringList{"P0.1,TIMER1_CH0:O*;TIMER1", "P0.2,TIMER1_CH1:O*;TIMER1"}
        << "TIMER1=TIMER1_CH0/1/5,TIMER1_CH0/0/32000,TIMER1_CH1/0/7"
        << "" << nodeText("timer1", "&p0_1_timer1_ch0 &p0_2_timer1_ch1", "32000");
    QTest::newRow("timer inputs only have no freq line")
        << QStringList{"P0.3,TIMER2_IN:I*;TIMER2"} << ""
        << pinLine("p0, 3, timer2_in, LMQ4720_PIN_FUNC_P03_TIMER2_IN, input-enable")
        << nodeText("timer2", "&p0_3_timer2_in");
    // Only the bare group name PWM is renamed for the node; labels keep the library function
    // names.
    QTest::newRow("group PWM becomes pwm0, PWM1 keeps its name")
        << QStringList{"P0.1,PWM_CH0:O*;PWM", "P0.2,PWM1_CH0:O*;PWM1"} << ""
        << "" << nodeText("pwm0", "&p0_1_pwm_ch0") + nodeText("pwm1", "&p0_2_pwm1_ch0");
    // KS becomes kscan in the node name and in the line's function names, while references keep
    // the ks_ names.
    QTest::newRow("key scan long names in lines, library names in references")
        << QStringList{"P0.1,KS_ROW0:I*;KS", "P0.2,KS_COL0:O*;KS"} << "KS=KS_ROW0/1/1"
        << pinLine("p0, 1, kscan_row0, LMQ4720_PIN_FUNC_P01_KSCAN_ROW0, bias-pull-up, input-enable")
        << nodeText("kscan", "&p0_2_ks_col0 &p0_1_ks_row0");
    QTest::newRow("key scan group already named KSCAN")
        << QStringList{"P0.1,KSCAN1_ROW0:I*;KSCAN1"} << ""
        << pinLine("p0, 1, kscan1_row0, LMQ4720_PIN_FUNC_P01_KSCAN1_ROW0, input-enable")
        << nodeText("kscan1", "&p0_1_kscan1_row0");
    QTest::newRow("qdec wraps, lines for inputs")
        << QStringList{"P0.1,QDEC0_A:I*;QDEC0", "P0.2,QDEC0_B:I*;QDEC0", "P0.3,QDEC0_LED:O*;QDEC0"} << ""
        << pinLine("p0, 1, qdec0_a, LMQ4720_PIN_FUNC_P01_QDEC0_A, input-enable") +
               pinLine("p0, 2, qdec0_b, LMQ4720_PIN_FUNC_P02_QDEC0_B, input-enable")
        << nodeText("qdec0", "&p0_1_qdec0_a &p0_2_qdec0_b &p0_3_qdec0_led");
    // Groups without a writer contribute nothing even when selected.
    QTest::newRow("usb and debug groups contribute nothing")
        << QStringList{"P0.1,USB_DM*;USB", "P0.2,SWD_CLK:I*;SWD"} << ""
        << ""
        << "";
    // One function selected on two pins yields a line and a reference for each pin.
    QTest::newRow("one function on two pins")
        << QStringList{"P0.1,UART1_RX:I*;UART1", "P0.2,UART1_RX:I*;UART1"} << ""
        << pinLine("p0, 1, uart1_rx, LMQ4720_PIN_FUNC_P01_UART1_RX, input-enable") +
               pinLine("p0, 2, uart1_rx, LMQ4720_PIN_FUNC_P02_UART1_RX, input-enable")
        << nodeText("uart1", "&p0_1_uart1_rx &p0_2_uart1_rx");
    // NOPE matches no function and UART1_TX is on no pin, so both entries are skipped and UART1_RX
    // gets only input-enable.
    QTest::newRow("entries of unknown functions are ignored")
        << QStringList{"P0.1,UART1_RX:I*;UART1"} << "UART1=NOPE/1/1,UART1_TX/1/2"
        << pinLine("p0, 1, uart1_rx, LMQ4720_PIN_FUNC_P01_UART1_RX, input-enable")
        << nodeText("uart1", "&p0_1_uart1_rx");
}

void TestPinoutOverlay::writers() {
    QFETCH(QStringList, pins);
    QFETCH(QString, cfg);
    QFETCH(QString, lines);
    QFETCH(QString, nodes);
    const Chip chip = makeChip(pins);
    QVERIFY(chip.ok);
    const OverlayText out =
        PinoutOverlay(chip.groups, chip.rows, chip.sel, makeCfg(chip.groups, cfg)).writeOverlayFileConfig();
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.text, kBodyHead + lines + kBodyTail + nodes);
    // The head is put back in front before compiling, because the compiler reads the whole file.
    const DtcResult dtc = DtcCheck(chip.pack).compile(PinoutOverlay::writeOverlayFileHead() + out.text);
    QVERIFY2(dtc.ok, qPrintable(dtc.error + "\n" + out.text));
    // Matches each node opening line "&name {" of the expected text, so every expected node must
    // come out enabled.
    const QRegularExpression node_re(QStringLiteral("^&(\\w+) \\{$"), QRegularExpression::MultilineOption);
    for (auto it = node_re.globalMatch(nodes); it.hasNext();)
        QCOMPARE(DtcCheck::nodeProps(dtc.tree, it.next().captured(1)).value("status"), QString("\"okay\""));
}

void TestPinoutOverlay::unexportableNames_data() {
    QTest::addColumn<QStringList>("pins");
    QTest::addColumn<QString>("cfg");
    QTest::addColumn<QString>("reason");
    // Pin names must be P, one digit, a dot and a number, so letter ports, two-digit ports and a
    // missing pin number are all refused.
    QTest::newRow("port letter") << QStringList{"PA.1,UART0_RX:I*;UART0"} << ""
                                 << "\"PA.1\"";
    QTest::newRow("two-digit port") << QStringList{"P10.1,UART0_RX:O*;UART0"} << ""
                                    << "\"P10.1\"";
    QTest::newRow("no pin number") << QStringList{"P1.*;P1"} << ""
                                   << "\"P1.\"";
    // Function and group names that cannot become labels are refused; the message quotes the
    // offending name.
    QTest::newRow("function with a minus") << QStringList{"P0.1,UART0-RX:I*;UART0"} << ""
                                           << "\"UART0-RX\"";
    QTest::newRow("function with a non-ASCII letter") << QStringList{"P0.1,ADC_CHÄ:I*;ADC"} << ""
                                                      << "\"ADC_CHÄ\"";
    // The group is quoted in lower case, as the node name it would become.
    QTest::newRow("group starting with a digit") << QStringList{"P0.1,1ADC_CH0:I*;1ADC"} << ""
                                                 << "\"1adc\"";
    // A negative timer frequency is refused with a message mentioning the frequency.
    QTest::newRow("negative frequency")
        << QStringList{"P0.1,TIMER0_OUT:O*;TIMER0"} << "TIMER0=TIMER0_OUT/0/-5"
        << "frequency";
}

void TestPinoutOverlay::unexportableNames() {
    QFETCH(QStringList, pins);
    QFETCH(QString, cfg);
    QFETCH(QString, reason);
    const Chip chip = makeChip(pins);
    QVERIFY(chip.ok);
    const OverlayText out =
        PinoutOverlay(chip.groups, chip.rows, chip.sel, makeCfg(chip.groups, cfg)).getOverlayText();
    QVERIFY(!out.ok);
    // A failure gives no partial text, only the error.
    QVERIFY(out.text.isEmpty());
    QVERIFY2(out.error.contains(reason), qPrintable(out.error));
}

void TestPinoutOverlay::lookups() {
    const QStringList groups{"P0", "TIMER0"};
    // P0.1 has two entries: the first with mode 1 and value 0, the second with mode 0 and value 2.
    // P0.2 has value 7, and the timer's only entry uses mode 1.
    const PinsCfg cfg{{{"P0.1", 1, 0}, {"P0.1", 0, 2}, {"P0.2", 0, 7}}, {{"T_OUT", 1, 3}}};
    const PinoutOverlay ov(groups, {GroupRows(), GroupRows()}, {}, cfg);
    // The first entry for a name decides.
    QCOMPARE(ov.getPullModeStr("P0", "P0.1"), QString());
    QCOMPARE(ov.getGpioModeStr("P0", "P0.1"), QString("input-enable"));
    // Value 7 matches none of the pull values and gives an empty word.
    QCOMPARE(ov.getPullModeStr("P0", "P0.2"), QString());
    // A group missing from the list finds no entry.
    QCOMPARE(ov.getPullModeStr("P1", "P0.1"), QString());
    // Only mode-0 entries give a frequency, so a lone mode-1 entry reads as "0".
    QCOMPARE(ov.getTimerFreqStr("TIMER0", "T_OUT"), QString("0"));
    // Each KS prefix is lengthened to KSCAN. A name already starting with KSCAN is left as it is,
    // its later KS1 included.
    QCOMPARE(PinoutOverlay::getKscanLongName("KS0_KS1"), QString("KSCAN0_KSCAN1"));
    QCOMPARE(PinoutOverlay::getKscanLongName("KSCAN_KS1"), QString("KSCAN_KS1"));
    // The second head line carries the year padded with zeros to four digits.
    QCOMPARE(PinoutOverlay::writeOverlayFileHead(987).section('\n', 1, 1),
             QString(" * Copyright (c) 0987 Lumiqor Technology Co., Ltd."));
}

// Every built-in chip with every IO pin on its k-th function, for each k:
// every function the library offers to a writer is exported at least once,
// and every overlay compiles.
void TestPinoutOverlay::builtinEveryFunction() {
    // Runs against the library kept in the source tree, which must hold at least four chip types.
    PinoutLibCtrl lib(sourcePath("res/file"));
    lib.loadLibFromInLibPath();
    const int chips = lib.getAllChipTypeName().size();
    QVERIFY(chips >= 4);
    for (int c = 0; c < chips; ++c) {
        QVERIFY(lib.setIndexChipImageForCurrent(c));
        const ChipPackaging pack = lib.getIndexChipImage(c).packaging;
        const QStringList groups = lib.getCurrentChipGroups();
        QList<GroupRows> rows;
        for (const QString& g : groups)
            rows.append(lib.getCurrentChipGroupPinImage(g));
        const QList<PinSel> defaults = lib.getCurrentChipPinsDefaultSelPairs();
        const QList<QList<PinFun>> funs = lib.getCurrentChipPinsFuns();
        // Passes run as long as the pin with the most functions needs; pins with fewer functions
        // get no selection in the later passes.
        int most = 0;
        for (const auto& f : funs)
            most = qMax(most, int(f.size()));
        const DtcCheck dtc(pack);
        QSet<QString> wanted;
        QSet<QString> written;
        for (int k = 0; k < most; ++k) {
            QStringList sel = lib.getCurrentChipPinsDefaultSel();
            for (int p = 0; p < funs.size(); ++p) {
                // Only IO pins change; every other pin keeps its default selection.
                if (defaults.at(p).mode == PinoutLibCtrl::IO_PIN)
                    sel[p] = k < funs.at(p).size() ? PinoutLibCtrl::getFunName(funs.at(p).at(k)) : QString();
            }
            PinsCfg cfg;
            for (int g = 0; g < groups.size(); ++g) {
                GroupCfg entries;
                for (const QStringList& r : rows.at(g)) {
                    // Timer outputs get mode 0 and a frequency that grows with k, for example 2000
                    // on the second pass. Other rows cycle mode through 0 and 1 and value through
                    // 0, 1 and 2, so the passes produce every pull and mode word.
                    const bool timer_out = groups.at(g).contains("TIMER") && r.at(3) != "I";
                    entries.append({r.at(0), timer_out ? 0 : k % 2, timer_out ? 1000 * (k + 1) : k % 3});
                    // Expected label built from the row, with the function at position 0 and the
                    // pin name at position 2. "P1.5" with I2C0_SDA gives "&p1_5_i2c0_sda", and a
                    // row whose function is the pin name itself gives "&p1_5_gpio".
                    const QString ref = QString("&%1_%2_").arg(r.at(2).left(2).toLower(), r.at(2).mid(3)) +
                                        (r.at(0) == r.at(2) ? QString("gpio") : r.at(0).toLower());
                    // Mirrors the writer rule that ADC and CLKTRIM groups count only inputs.
                    const bool counted =
                        !(groups.at(g).contains("ADC") || groups.at(g).contains("CLKTRIM")) || r.at(3) == "I";
                    // A label is wanted only if its group has a writer and the row's function is
                    // its pin's selection; the pin's 1-based number sits at position 1.
                    if (counted && PinoutOverlay::hasGroupWriter(groups.at(g)) &&
                        sel.value(r.at(1).toInt() - 1) == r.at(0))
                        wanted.insert(ref);
                }
                cfg.append(entries);
            }
            const OverlayText out = PinoutOverlay(groups, rows, sel, cfg).getOverlayText();
            QVERIFY2(out.ok, qPrintable(out.error));
            const DtcResult r = dtc.compile(out.text);
            QVERIFY2(r.ok, qPrintable(QString("chip %1, k %2: %3").arg(c).arg(k).arg(r.error)));
            // Collects every & word followed by a blank, ">" or newline, so node names and
            // references alike. Extra node names do no harm, since wanted holds labels only.
            const QRegularExpression ref_re(QStringLiteral("&\\w+(?=[ >\\n])"));
            for (auto it = ref_re.globalMatch(out.text); it.hasNext();)
                written.insert(it.next().captured(0));
            const QRegularExpression node_re(QStringLiteral("^&(\\w+) \\{$"),
                                             QRegularExpression::MultilineOption);
            for (auto it = node_re.globalMatch(out.text); it.hasNext();) {
                const QString node = it.next().captured(1);
                QCOMPARE(DtcCheck::nodeProps(r.tree, node).value("status"), QString("\"okay\""));
                // Only timer nodes with a freq line are checked, against this pass's frequency
                // read back in hex; for example, 0x3e8 when k is 0.
                if (node.startsWith("timer") && out.text.contains("&" + node + " {\n\tfreq"))
                    QCOMPARE(DtcCheck::nodeProps(r.tree, node).value("freq"),
                             QString("<0x%1>").arg(1000 * (k + 1), 0, 16));
            }
        }
        // Each chip must offer at least one exportable function. Every wanted label must appear in
        // some pass, not necessarily in all of them.
        QVERIFY(!wanted.isEmpty());
        for (const QString& ref : wanted)
            QVERIFY2(written.contains(ref), qPrintable(QString("chip %1 never exports %2").arg(c).arg(ref)));
    }
}

QTEST_GUILESS_MAIN(TestPinoutOverlay)
#include "test_pinout_overlay.moc"

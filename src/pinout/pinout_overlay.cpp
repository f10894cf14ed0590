/*
 * Builds a device-tree overlay text from a chip's group names, their function rows, the pin
 * selection and the pin configuration. writeOverlayFileConfig walks the groups in order and
 * findWriter picks a writer from each group's name. Each writer calls writeGroup with a WriterRule
 * that decides which selected rows count, which of them get a pin definition line, and how the
 * group node is named. Pin lines gather inside the pin-controller node and group nodes follow it,
 * and the first failing group aborts the whole text. getOverlayText then puts the rights notice
 * header in front.
 */
#include "pinout/pinout_overlay.h"

#include <QDate>

namespace {

// Positions in a function row; field() reads a missing position as an empty text.
enum RowField { NAME_F = 0, PIN_NO_F = 1, PIN_NAME_F = 2, TYPE_F = 3 };

// Type text of an input function; INPUT_ONLY counting, TYPE_INPUT lines and the timer frequency
// choice all test against it.
const QString kInputType = QStringLiteral("I");

QString field(const QStringList& row, int idx) {
    return idx < row.size() ? row.at(idx) : QString();
}

// Only ASCII digits and letters pass, unlike QChar::isLetterOrNumber, which accepts other scripts
// too.
bool isAsciiAlnum(QChar c) {
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// References wrap after every fourth one so long groups stay readable.
QString joinRefs(const QStringList& refs, bool wrapped) {
    QString out;
    // With wrapping, refs a b c d e give "a b c d\n\t\t\te": the line break takes the place of the
    // blank before the 5th, 9th and later refs.
    for (int i = 0; i < refs.size(); ++i) {
        if (i > 0)
            out += (wrapped && i % 4 == 0) ? QStringLiteral("\n\t\t\t") : QStringLiteral(" ");
        out += refs.at(i);
    }
    return out;
}

QString inputLine(const QString& port, const QString& pin, const QString& pin_name, const QString& fun,
                  const QString& pull) {
    // Port "p0", pin "3", pin name "P0.3", function "RXD" and a pull-up give a line whose function
    // macro ends in "P03_RXD", followed by "bias-pull-up, input-enable);".
    QString line = QStringLiteral("\t\t\tDT_LMQ_PINS(") + port + QStringLiteral(", ") + pin +
                   QStringLiteral(", ") + fun.toLower() + QStringLiteral(", LMQ4720_PIN_FUNC_") +
                   QString(pin_name).remove(QLatin1Char('.')) + QLatin1Char('_') + fun + QStringLiteral(", ");
    if (!pull.isEmpty())
        line += pull + QStringLiteral(", ");
    // Each such line ends in input-enable, whatever the type of the function.
    return line + QStringLiteral("input-enable);\n");
}

QString portLine(const QString& port, const QString& pin, const QString& pin_name, const QString& pull,
                 const QString& mode) {
    // The pull and then the mode follow only when set; when both are empty writeGroup writes no
    // line at all.
    QString line = QStringLiteral("\t\t\tDT_LMQ_PINS(") + port + QStringLiteral(", ") + pin +
                   QStringLiteral(", gpio, LMQ4720_PIN_FUNC_") + QString(pin_name).remove(QLatin1Char('.')) +
                   QStringLiteral("_GPIO");
    if (!pull.isEmpty())
        line += QStringLiteral(", ") + pull;
    if (!mode.isEmpty())
        line += QStringLiteral(", ") + mode;
    return line + QStringLiteral(");\n");
}

// The group name goes in front, so the single error that reaches the caller says where it came
// from.
OverlayGroupPart failed(const QString& group, const QString& why) {
    OverlayGroupPart part;
    part.error = QStringLiteral("group %1: %2").arg(group, why);
    return part;
}

} // namespace

// How one group kind is written: which selected rows count, which of them
// get a pin definition line, how the node is named and whether its
// references wrap.
struct PinoutOverlay::WriterRule {
    // INPUT_ONLY skips selected rows whose type is not input; EVERY keeps them all. Line picks
    // which counted rows get a pin line: all, input-type rows, names containing SDA or MISO, the
    // GPIO form with pull and mode, or none.
    enum Count { INPUT_ONLY, EVERY };
    enum Line { ALL, TYPE_INPUT, NAME_SDA, NAME_MISO, PORT_FORM, NO_LINE };
    enum Node { GROUP_NAME, KSCAN_NAME, PORT_TEXT, PWM_NAME };
    Count count;
    Line line;
    Node node;
    bool wrapped;
    // timer adds a freq property to the node; kscan spells function names in their long form in
    // the pin lines.
    bool timer = false;
    bool kscan = false;
};

PinoutOverlay::PinoutOverlay(const QStringList& groups, const QList<GroupRows>& group_rows,
                             const QStringList& pin_sel, const PinsCfg& cfg)
    : groups(groups), group_rows(group_rows), pin_sel(pin_sel), cfg(cfg) {}

QString PinoutOverlay::writeOverlayFileHead(int year) {
    // The year is padded to four digits, so 999 prints as 0999.
    if (year < 0)
        year = QDate::currentDate().year();
    return QStringLiteral("/*\n * Copyright (c) %1 Lumiqor Technology Co., Ltd.\n *\n"
                          " * SPDX-License-Identifier: Apache-2.0\n */\n\n\n")
        .arg(year, 4, 10, QLatin1Char('0'));
}

OverlayText PinoutOverlay::writeOverlayFileConfig() const {
    OverlayText out;
    QString lines;
    QString nodes;
    for (int g = 0; g < groups.size(); ++g) {
        // value() gives empty rows when group_rows is shorter than groups, so such a group writes
        // nothing.
        const OverlayGroupPart part = getGroupOverlay(groups.at(g), group_rows.value(g));
        // The error is tested before used, so a failing group leaves no text and ok stays false.
        if (!part.error.isEmpty()) {
            out.error = part.error;
            return out;
        }
        if (!part.used)
            continue;
        lines += part.lines;
        nodes += part.node + QLatin1Char('\n');
    }
    // Each group node is followed by one more newline, so a blank line separates the nodes.
    out.text = QStringLiteral("/ {\n\tsoc {\n\t\tpin-controller@40030000 {\n"
                              "\t\t\t/* port, pin, pinmux_name, pinmux_sel [, flag1, ... ] */\n") +
               lines + QStringLiteral("\t\t};\n\t};\n};\n\n") + nodes;
    out.ok = true;
    return out;
}

OverlayText PinoutOverlay::getOverlayText(int year) const {
    OverlayText out = writeOverlayFileConfig();
    if (out.ok)
        out.text.prepend(writeOverlayFileHead(year));
    return out;
}

PinoutOverlay::Writer PinoutOverlay::findWriter(const QString& group) {
    // Entries are tried in order and the first match wins. Substring entries match any group
    // containing the text, such as "UART1"; port entries must match exactly, so a group "P10" gets
    // no writer.
    static const struct {
        const char* text;
        bool exact;
        Writer writer;
    } kWriters[] = {
        {"ADC", false, &PinoutOverlay::checkAndGetAdcOverlay},
        {"CLKTRIM", false, &PinoutOverlay::checkAndGetClkTrimOverlay},
        {"I2C", false, &PinoutOverlay::checkAndGetI2cOverlay},
        {"I2S", false, &PinoutOverlay::checkAndGetI2sOverlay},
        {"KS", false, &PinoutOverlay::checkAndGetKsOverlay},
        {"P0", true, &PinoutOverlay::checkAndGetPortOverlay},
        {"P1", true, &PinoutOverlay::checkAndGetPortOverlay},
        {"P2", true, &PinoutOverlay::checkAndGetPortOverlay},
        {"P3", true, &PinoutOverlay::checkAndGetPortOverlay},
        {"P4", true, &PinoutOverlay::checkAndGetPortOverlay},
        {"P5", true, &PinoutOverlay::checkAndGetPortOverlay},
        {"PWM", false, &PinoutOverlay::checkAndGetPwmOverlay},
        {"QDEC", false, &PinoutOverlay::checkAndGetQdecOverlay},
        {"SPI", false, &PinoutOverlay::checkAndGetSpiOverlay},
        {"TIMER", false, &PinoutOverlay::checkAndGetTimerOverlay},
        {"UART", false, &PinoutOverlay::checkAndGetUartOverlay},
    };
    for (const auto& w : kWriters) {
        const QLatin1String text(w.text);
        if (w.exact ? group == text : group.contains(text))
            return w.writer;
    }
    return nullptr;
}

bool PinoutOverlay::hasGroupWriter(const QString& group) {
    return findWriter(group) != nullptr;
}

OverlayGroupPart PinoutOverlay::getGroupOverlay(const QString& group, const GroupRows& rows) const {
    const Writer writer = findWriter(group);
    // A group without a writer gives a default part: not used and without error, so
    // writeOverlayFileConfig skips it.
    return writer ? (this->*writer)(group, rows) : OverlayGroupPart();
}

OverlayGroupPart PinoutOverlay::checkAndGetAdcOverlay(const QString& group, const GroupRows& rows) const {
    // ADC and CLKTRIM count only input rows and give each of them a pin line.
    return writeGroup(group, rows, {WriterRule::INPUT_ONLY, WriterRule::ALL, WriterRule::GROUP_NAME, false});
}

OverlayGroupPart PinoutOverlay::checkAndGetClkTrimOverlay(const QString& group, const GroupRows& rows) const {
    return writeGroup(group, rows, {WriterRule::INPUT_ONLY, WriterRule::ALL, WriterRule::GROUP_NAME, false});
}

OverlayGroupPart PinoutOverlay::checkAndGetI2cOverlay(const QString& group, const GroupRows& rows) const {
    // I2C writes pin lines only for rows whose name contains SDA; SPI below does the same for
    // MISO.
    return writeGroup(group, rows, {WriterRule::EVERY, WriterRule::NAME_SDA, WriterRule::GROUP_NAME, false});
}

OverlayGroupPart PinoutOverlay::checkAndGetI2sOverlay(const QString& group, const GroupRows& rows) const {
    // I2S, key scan, QDEC, timer and UART give pin lines only to input-type rows.
    return writeGroup(group, rows, {WriterRule::EVERY, WriterRule::TYPE_INPUT, WriterRule::GROUP_NAME, true});
}

OverlayGroupPart PinoutOverlay::checkAndGetKsOverlay(const QString& group, const GroupRows& rows) const {
    WriterRule rule{WriterRule::EVERY, WriterRule::TYPE_INPUT, WriterRule::KSCAN_NAME, true};
    rule.kscan = true;
    return writeGroup(group, rows, rule);
}

OverlayGroupPart PinoutOverlay::checkAndGetPortOverlay(const QString& group, const GroupRows& rows) const {
    return writeGroup(group, rows, {WriterRule::EVERY, WriterRule::PORT_FORM, WriterRule::PORT_TEXT, true});
}

OverlayGroupPart PinoutOverlay::checkAndGetPwmOverlay(const QString& group, const GroupRows& rows) const {
    // PWM writes no pin lines; the node only references its pins.
    return writeGroup(group, rows, {WriterRule::EVERY, WriterRule::NO_LINE, WriterRule::PWM_NAME, true});
}

OverlayGroupPart PinoutOverlay::checkAndGetQdecOverlay(const QString& group, const GroupRows& rows) const {
    return writeGroup(group, rows, {WriterRule::EVERY, WriterRule::TYPE_INPUT, WriterRule::GROUP_NAME, true});
}

OverlayGroupPart PinoutOverlay::checkAndGetSpiOverlay(const QString& group, const GroupRows& rows) const {
    return writeGroup(group, rows, {WriterRule::EVERY, WriterRule::NAME_MISO, WriterRule::GROUP_NAME, false});
}

OverlayGroupPart PinoutOverlay::checkAndGetTimerOverlay(const QString& group, const GroupRows& rows) const {
    WriterRule rule{WriterRule::EVERY, WriterRule::TYPE_INPUT, WriterRule::GROUP_NAME, false};
    // The timer rule adds a freq property taken from the first non-input counted row.
    rule.timer = true;
    return writeGroup(group, rows, rule);
}

OverlayGroupPart PinoutOverlay::checkAndGetUartOverlay(const QString& group, const GroupRows& rows) const {
    return writeGroup(group, rows,
                      {WriterRule::EVERY, WriterRule::TYPE_INPUT, WriterRule::GROUP_NAME, false});
}

// Rows are visited in order; refs gather one reference per counted selected row. Any failure
// returns at once with only an error set.
OverlayGroupPart PinoutOverlay::writeGroup(const QString& group, const GroupRows& rows,
                                           const WriterRule& rule) const {
    OverlayGroupPart part;
    QStringList refs;
    QString freq_line;
    bool freq_done = false;
    QString port_node;
    for (const QStringList& row : rows) {
        if (!isSelected(row))
            continue;
        const QString name = field(row, NAME_F);
        const QString type = field(row, TYPE_F);
        const QString pin_name = field(row, PIN_NAME_F);
        // This filter runs before the name checks, so a row it skips can never fail the group.
        if (rule.count == WriterRule::INPUT_ONLY && type != kInputType)
            continue;
        // After this check left(2) is "P<digit>" and mid(3) holds only digits, so the cuts below
        // always fit.
        if (!isPortPinName(pin_name))
            return failed(group, QStringLiteral("pin name \"%1\" of %2 is not of the form P<digit>.<number>")
                                     .arg(pin_name, name));
        // Port references are made from the pin alone, so only the other kinds need a function
        // name that fits a label.
        if (rule.line != WriterRule::PORT_FORM && !isLabelPart(name))
            return failed(
                group, QStringLiteral("function name \"%1\" cannot stand in a device-tree label").arg(name));
        const QString port = pin_name.left(2).toLower();
        const QString pin = pin_name.mid(3).toLower();
        // The port node takes the port of the first counted row: rows on P1.2 and P1.7 give node
        // "p1".
        if (port_node.isEmpty())
            port_node = port;
        if (rule.line == WriterRule::PORT_FORM) {
            // Pin name P1.12 gives "&p1_12_gpio".
            refs.append(QLatin1Char('&') + port + QLatin1Char('_') + pin + QStringLiteral("_gpio"));
            const QString pull = getPullModeStr(group, name);
            const QString mode = getGpioModeStr(group, name);
            if (!pull.isEmpty() || !mode.isEmpty())
                part.lines += portLine(port, pin, pin_name, pull, mode);
        } else {
            // Function "SDA" on pin P0.4 gives "&p0_4_sda".
            refs.append(QLatin1Char('&') + port + QLatin1Char('_') + pin + QLatin1Char('_') + name.toLower());
            const bool line = rule.line == WriterRule::ALL ||
                              (rule.line == WriterRule::TYPE_INPUT && type == kInputType) ||
                              (rule.line == WriterRule::NAME_SDA && name.contains(QLatin1String("SDA"))) ||
                              (rule.line == WriterRule::NAME_MISO && name.contains(QLatin1String("MISO")));
            if (line)
                part.lines += inputLine(port, pin, pin_name, rule.kscan ? getKscanLongName(name) : name,
                                        getPullModeStr(group, name));
        }
        // Only the first non-input counted row sets the frequency; later rows are not asked.
        if (rule.timer && !freq_done && type != kInputType) {
            const QString freq = getTimerFreqStr(group, name);
            // An empty text means a negative stored value; a missing entry gives "0" and passes.
            if (freq.isEmpty())
                return failed(group, QStringLiteral("frequency of %1 is negative").arg(name));
            freq_line = QStringLiteral("\tfreq = <") + freq + QStringLiteral(">;\n");
            freq_done = true;
        }
    }
    // A group with no counted selected row gives an unused part, and its node name is never
    // checked.
    if (refs.isEmpty())
        return part;
    QString node;
    switch (rule.node) {
    case WriterRule::GROUP_NAME:
        node = group;
        break;
    case WriterRule::KSCAN_NAME:
        node = getKscanNodeName(group);
        break;
    case WriterRule::PORT_TEXT:
        node = port_node;
        break;
    case WriterRule::PWM_NAME:
        // A group named exactly "PWM" becomes node "pwm0" after the lowering below; any other PWM
        // group keeps its own name.
        node = group == QLatin1String("PWM") ? QStringLiteral("PWM0") : group;
        break;
    }
    node = node.toLower();
    // Checked after lowering; a name that starts with a digit or holds a character other than
    // ASCII letters, digits and "_" fails the group.
    if (!isLabel(node))
        return failed(group, QStringLiteral("node name \"%1\" is not a device-tree label").arg(node));
    // freq_line stays empty unless the timer rule set it, so only timer nodes carry a freq
    // property.
    part.node = QLatin1Char('&') + node + QStringLiteral(" {\n") + freq_line +
                QStringLiteral("\tpinctrl-0 = <") + joinRefs(refs, rule.wrapped) +
                QStringLiteral(">;\n\tstatus = \"okay\";\n};\n");
    part.used = true;
    return part;
}

bool PinoutOverlay::isSelected(const QStringList& row) const {
    bool ok = false;
    const int pin_no = field(row, PIN_NO_F).toInt(&ok);
    // Pin numbers are 1-based; a number that does not parse, is zero or is past the selection
    // counts as not selected instead of failing.
    return ok && pin_no >= 1 && pin_no <= pin_sel.size() && pin_sel.at(pin_no - 1) == field(row, NAME_F);
}

const PinCfgEntry* PinoutOverlay::findCfgEntry(const QString& group, const QString& name, int mode) const {
    const int g = groups.indexOf(group);
    if (g < 0 || g >= cfg.size())
        return nullptr;
    for (const PinCfgEntry& e : cfg.at(g)) {
        // A negative mode matches any mode; the first matching entry wins.
        if (e.name == name && (mode < 0 || e.mode == mode))
            return &e;
    }
    return nullptr;
}

QString PinoutOverlay::getPullModeStr(const QString& group, const QString& name) const {
    const PinCfgEntry* e = findCfgEntry(group, name);
    // Value 1 gives pull-up and 2 pull-down; 0 and any other value give no flag.
    if (e && e->value == 1)
        return QStringLiteral("bias-pull-up");
    if (e && e->value == 2)
        return QStringLiteral("bias-pull-down");
    return QString();
}

QString PinoutOverlay::getGpioModeStr(const QString& group, const QString& name) const {
    const PinCfgEntry* e = findCfgEntry(group, name);
    // Only mode 1 adds input-enable; any other mode, or no entry, adds nothing.
    return e && e->mode == 1 ? QStringLiteral("input-enable") : QString();
}

QString PinoutOverlay::getTimerFreqStr(const QString& group, const QString& name) const {
    // Only an entry with mode 0 is looked up, the mode timer outputs are stored with.
    const PinCfgEntry* e = findCfgEntry(group, name, 0);
    if (!e)
        return QStringLiteral("0");
    return e->value < 0 ? QString() : QString::number(e->value);
}

QString PinoutOverlay::getKscanLongName(const QString& name) {
    if (name.contains(QLatin1String("KSCAN")))
        return name;
    // Every "KS" is replaced: "KS_ROW0" gives "KSCAN_ROW0". Names already holding KSCAN returned
    // above, so none is expanded twice.
    return QString(name).replace(QLatin1String("KS"), QLatin1String("KSCAN"));
}

QString PinoutOverlay::getKscanNodeName(const QString& group) {
    return getKscanLongName(group);
}

bool PinoutOverlay::isPortPinName(const QString& pin_name) {
    const auto digit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
    // "P0.12" passes; "P0." is too short, "P10.2" fails on its third character and "P0.1a" on its
    // last, so only one port digit is allowed.
    if (pin_name.size() < 4 || pin_name.at(0) != QLatin1Char('P') || !digit(pin_name.at(1)) ||
        pin_name.at(2) != QLatin1Char('.'))
        return false;
    for (int i = 3; i < pin_name.size(); ++i) {
        if (!digit(pin_name.at(i)))
            return false;
    }
    return true;
}

bool PinoutOverlay::isLabelPart(const QString& text) {
    // An empty text fails, so no reference part or node name can be empty.
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!isAsciiAlnum(c) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

bool PinoutOverlay::isLabel(const QString& text) {
    // isLabelPart has already refused an empty text, so at(0) exists; "adc0" passes and "0adc"
    // fails.
    return isLabelPart(text) && !text.at(0).isDigit();
}

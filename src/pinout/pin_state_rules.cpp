/*
 * Judges each pin function group of a chip from its rows and the current selection text of every
 * pin. Row field 0 is the function name, field 1 the pin number starting at 1, and field 2 an
 * extra text used only in explanations. Each row is claimed by the first signal whose text its
 * upper-cased name contains, and is folded into that signal's state through a small state machine.
 * The group's rule then returns NONE_SATE when a required signal is missing, and otherwise lets
 * calcState reduce the signal states to selected and warned flags. explainGroupState repeats the
 * claiming to list taken pins and signals with no row.
 */
#include "pinout/pin_state_rules.h"

#include <QHash>

#include <algorithm>

namespace {

using S = PinStateRules;

// A pin is free when its selection text is empty, selected when that text equals the row's
// function name, and taken when it holds anything else.
enum PinCondition { PIN_FREE = 0, PIN_SELECTED = 1, PIN_TAKEN = 2 };

// Transition table: new state by old state and the condition of one more
// candidate pin. The state only records which conditions were seen.
const S::PinFunState kNextState[6][3] = {
    /* NO_FUN          */ {S::H_FUN_A_N_S, S::H_S_FUN_O_A_N_S, S::A_FUN_U},
    /* H_FUN_A_N_S     */ {S::H_FUN_A_N_S, S::H_S_FUN_O_A_N_S, S::H_N_S_FUN_O_A_S},
    /* H_S_FUN_O_A_N_S */ {S::H_S_FUN_O_A_N_S, S::H_S_FUN_O_A_N_S, S::H_S_FUN_O_H_U},
    /* H_N_S_FUN_O_A_S */ {S::H_N_S_FUN_O_A_S, S::H_S_FUN_O_H_U, S::H_N_S_FUN_O_A_S},
    /* H_S_FUN_O_H_U   */ {S::H_S_FUN_O_H_U, S::H_S_FUN_O_H_U, S::H_S_FUN_O_H_U},
    /* A_FUN_U         */ {S::H_N_S_FUN_O_A_S, S::H_S_FUN_O_H_U, S::A_FUN_U},
};

// The selection text of the pin a row names; a row whose pin number is not
// a pin of the selection counts as a free pin.
QString rowPinSel(const QStringList& row, const QStringList& pins_sel_str) {
    // A row with fewer than two fields counts as a free pin.
    if (row.size() < 2)
        return QString();
    // Pin numbers start at 1: "3" reads pins_sel_str[2], while "0", a number past the end or a
    // non-number counts as free.
    bool ok = false;
    const int pin = row.at(1).toInt(&ok);
    if (!ok || pin < 1 || pin > pins_sel_str.size())
        return QString();
    return pins_sel_str.at(pin - 1);
}

// SPI and each I2S side: clock and word select (or chip select) are needed,
// and at least one of the two data lines.
S::GroupState calcSpiLike(S::PinFunState sel, S::PinFunState clk, S::PinFunState out, S::PinFunState in,
                          const QList<S::PinFunState>& all) {
    // Clock and select are both required, and only one of the two data lines is. Any other
    // combination lets calcState judge all the states passed in.
    if (S::isMissing(clk) || S::isMissing(sel) || (S::isMissing(out) && S::isMissing(in)))
        return S::NONE_SATE;
    return S::calcState(all);
}

// I2C, USB and plain groups: every signal needs a usable pin.
S::GroupState calcAllNeeded(const S::GroupRows& rows, const QStringList& pins_sel_str,
                            const QStringList& signal_texts) {
    // A single missing signal makes the whole group NONE_SATE.
    const QList<S::PinFunState> st = S::calcSignalStates(rows, pins_sel_str, signal_texts);
    if (std::any_of(st.begin(), st.end(), S::isMissing))
        return S::NONE_SATE;
    return S::calcState(st);
}

// Example: NO_FUN followed by a free pin gives H_FUN_A_N_S, and a taken pin after that gives
// H_N_S_FUN_O_A_S. The table rows are indexed by the enum's int value from NO_FUN to A_FUN_U.
S::PinFunState nextState(S::PinFunState state, const QString& fun_name, const QString& pin_sel) {
    PinCondition cond = PIN_TAKEN;
    if (pin_sel.isEmpty())
        cond = PIN_FREE;
    else if (pin_sel == fun_name)
        cond = PIN_SELECTED;
    // Any state outside the table's range is treated as NO_FUN rather than read past the table.
    const int old = (state >= S::NO_FUN && state <= S::A_FUN_U) ? int(state) : int(S::NO_FUN);
    return kNextState[old][cond];
}

} // namespace

// Matching is by case-sensitive prefix: "I2C0" gives I2C_RULE, but "i2c0" falls to NORMAL_RULE.
PinStateRules::RuleKind PinStateRules::getGroupRuleKind(const QString& group) {
    if (group.startsWith(QLatin1String("I2C")))
        return I2C_RULE;
    if (group.startsWith(QLatin1String("UART")))
        return UART_RULE;
    if (group.startsWith(QLatin1String("SPI")))
        return SPI_RULE;
    if (group.startsWith(QLatin1String("USB")))
        return USB_RULE;
    if (group.startsWith(QLatin1String("I2S")))
        return I2S_RULE;
    return NORMAL_RULE;
}

PinStateRules::GroupState PinStateRules::calcGroupState(const QString& group, const GroupRows& rows,
                                                        const QStringList& pins_sel_str) {
    switch (getGroupRuleKind(group)) {
    case I2C_RULE:
        return calcI2cGroupState(rows, pins_sel_str);
    case UART_RULE:
        return calcUartGroupState(rows, pins_sel_str);
    case SPI_RULE:
        return calcSpiGroupState(rows, pins_sel_str);
    case USB_RULE:
        return calcUsbGroupState(rows, pins_sel_str);
    case I2S_RULE:
        return calcI2sGroupState(rows, pins_sel_str);
    case NORMAL_RULE:
        break;
    }
    return calcNormalGroupState(rows, pins_sel_str);
}

// An empty signal accepts every function. Only the function name is upper-cased, so the signal
// must be given in capitals. On false the state is left untouched.
bool PinStateRules::calcFunState(const QString& fun_name, const QString& pin_sel, PinFunState& state,
                                 const QString& signal) {
    if (!signal.isEmpty() && !fun_name.toUpper().contains(signal))
        return false;
    state = nextState(state, fun_name, pin_sel);
    return true;
}

// Example: [H_S_FUN_O_A_N_S, A_FUN_U] is selected and warned, so the result is SELECT_AND_WARN. An
// empty list gives NO_SELECT.
PinStateRules::GroupState PinStateRules::calcState(const QList<PinFunState>& states) {
    bool selected = false;
    bool warned = false;
    for (PinFunState s : states) {
        selected = selected || s == H_S_FUN_O_A_N_S || s == H_S_FUN_O_H_U;
        warned = warned || s == H_N_S_FUN_O_A_S || s == H_S_FUN_O_H_U || s == A_FUN_U;
    }
    if (selected)
        return warned ? SELECT_AND_WARN : SELECT_NO_WARN;
    return warned ? WARN_NO_SELECT : NO_SELECT;
}

// Each signal starts at NO_FUN and keeps that state when no row is claimed for it.
QList<PinStateRules::PinFunState> PinStateRules::calcSignalStates(const GroupRows& rows,
                                                                  const QStringList& pins_sel_str,
                                                                  const QStringList& signal_texts) {
    QList<PinFunState> states;
    for (int i = 0; i < signal_texts.size(); ++i)
        states.append(NO_FUN);
    for (const QStringList& row : rows) {
        if (row.isEmpty())
            continue;
        // Upper-cased once per row rather than once per signal offered.
        const QString upper = row.at(0).toUpper();
        // The first matching signal wins, so the order of signal_texts decides ambiguous rows. An
        // empty text claims every row that reaches it, and a row matching no text is ignored.
        for (int i = 0; i < signal_texts.size(); ++i) {
            if (signal_texts.at(i).isEmpty() || upper.contains(signal_texts.at(i))) {
                states[i] = nextState(states[i], row.at(0), rowPinSel(row, pins_sel_str));
                break;
            }
        }
    }
    return states;
}

// These lists must match, entry for entry, the lists the calc functions pass to calcSignalStates,
// because explainGroupState uses them to claim rows the same way.
QStringList PinStateRules::signalTexts(RuleKind kind) {
    switch (kind) {
    case I2C_RULE:
        return {QStringLiteral("SCL"), QStringLiteral("SDA")};
    case UART_RULE:
        return {QStringLiteral("TX"), QStringLiteral("RX"), QStringLiteral("CTS"), QStringLiteral("RTS")};
    case SPI_RULE:
        return {QStringLiteral("CS"), QStringLiteral("CLK"), QStringLiteral("MISO"), QStringLiteral("MOSI")};
    case USB_RULE:
        return {QStringLiteral("DM"), QStringLiteral("DP")};
    case I2S_RULE:
        return {QStringLiteral("M_CLK"), QStringLiteral("M_WS"),  QStringLiteral("M_SDO"),
                QStringLiteral("M_SDI"), QStringLiteral("S_CLK"), QStringLiteral("S_WS"),
                QStringLiteral("S_SDO"), QStringLiteral("S_SDI"), QStringLiteral("MCLK")};
    case NORMAL_RULE:
        break;
    }
    // A plain group has one empty signal that collects every row.
    return {QString()};
}

// Returns the group's state along with two lists: the rows whose pin is held by another function,
// and the required signals that no row names.
PinStateRules::GroupReason PinStateRules::explainGroupState(const QString& group, const GroupRows& rows,
                                                            const QStringList& pins_sel_str) {
    GroupReason reason;
    reason.state = calcGroupState(group, rows, pins_sel_str);
    const QStringList signal_texts = signalTexts(getGroupRuleKind(group));
    QList<bool> claimed_any;
    for (int i = 0; i < signal_texts.size(); ++i)
        claimed_any.append(false);
    // Rows are claimed as calcSignalStates claims them: first signal wins.
    for (const QStringList& row : rows) {
        if (row.isEmpty())
            continue;
        const QString upper = row.at(0).toUpper();
        for (int i = 0; i < signal_texts.size(); ++i) {
            if (!signal_texts.at(i).isEmpty() && !upper.contains(signal_texts.at(i)))
                continue;
            // A signal counts as claimed by any row at all, whatever the state of that row's pin.
            claimed_any[i] = true;
            const QString sel = rowPinSel(row, pins_sel_str);
            if (!sel.isEmpty() && sel != row.at(0))
                reason.taken.append({row.at(0), row.value(1).toInt(), row.value(2), sel});
            break;
        }
    }
    // The flow-control lines and MCLK are optional, and of each pair of
    // alternatives one is enough: those are named only when both lack a row.
    static const QHash<QString, QString> kPartner{{QStringLiteral("TX"), QStringLiteral("RX")},
                                                  {QStringLiteral("RX"), QStringLiteral("TX")},
                                                  {QStringLiteral("MISO"), QStringLiteral("MOSI")},
                                                  {QStringLiteral("MOSI"), QStringLiteral("MISO")},
                                                  {QStringLiteral("M_SDO"), QStringLiteral("M_SDI")},
                                                  {QStringLiteral("M_SDI"), QStringLiteral("M_SDO")},
                                                  {QStringLiteral("S_SDO"), QStringLiteral("S_SDI")},
                                                  {QStringLiteral("S_SDI"), QStringLiteral("S_SDO")}};
    // Example: a UART group with only RX rows lists nothing, because TX is covered by its partner
    // RX and CTS and RTS are optional. A plain group with no rows lists the group name.
    for (int i = 0; i < signal_texts.size(); ++i) {
        const QString& text = signal_texts.at(i);
        const bool optional =
            text == QLatin1String("MCLK") || text == QLatin1String("CTS") || text == QLatin1String("RTS");
        const int partner = signal_texts.indexOf(kPartner.value(text));
        const bool covered = partner >= 0 && claimed_any.at(partner);
        if (!claimed_any.at(i) && !optional && !covered)
            reason.no_candidate.append(signal_texts.at(i).isEmpty() ? group : signal_texts.at(i));
    }
    return reason;
}

PinStateRules::GroupState PinStateRules::calcI2cGroupState(const GroupRows& rows,
                                                           const QStringList& pins_sel_str) {
    return calcAllNeeded(rows, pins_sel_str, {QStringLiteral("SCL"), QStringLiteral("SDA")});
}

PinStateRules::GroupState PinStateRules::calcUartGroupState(const GroupRows& rows,
                                                            const QStringList& pins_sel_str) {
    // TX or RX alone is enough. CTS and RTS can still add to the selected and warned flags through
    // calcState.
    const auto st = calcSignalStates(
        rows, pins_sel_str,
        {QStringLiteral("TX"), QStringLiteral("RX"), QStringLiteral("CTS"), QStringLiteral("RTS")});
    if (isMissing(st[0]) && isMissing(st[1]))
        return NONE_SATE;
    return calcState(st);
}

PinStateRules::GroupState PinStateRules::calcSpiGroupState(const GroupRows& rows,
                                                           const QStringList& pins_sel_str) {
    // CS and CLK are required, together with at least one of MISO and MOSI.
    const auto st = calcSignalStates(
        rows, pins_sel_str,
        {QStringLiteral("CS"), QStringLiteral("CLK"), QStringLiteral("MISO"), QStringLiteral("MOSI")});
    return calcSpiLike(st[0], st[1], st[2], st[3], st);
}

PinStateRules::GroupState PinStateRules::calcUsbGroupState(const GroupRows& rows,
                                                           const QStringList& pins_sel_str) {
    return calcAllNeeded(rows, pins_sel_str, {QStringLiteral("DM"), QStringLiteral("DP")});
}

PinStateRules::GroupState PinStateRules::calcI2sGroupState(const GroupRows& rows,
                                                           const QStringList& pins_sel_str) {
    // Master and slave sides are alternatives; MCLK is claimed last so that
    // its rows never count for a side.
    const auto st =
        calcSignalStates(rows, pins_sel_str,
                         {QStringLiteral("M_CLK"), QStringLiteral("M_WS"), QStringLiteral("M_SDO"),
                          QStringLiteral("M_SDI"), QStringLiteral("S_CLK"), QStringLiteral("S_WS"),
                          QStringLiteral("S_SDO"), QStringLiteral("S_SDI"), QStringLiteral("MCLK")});
    // Each side passes WS as the select line and CLK as the clock. The MCLK state st[8] reaches
    // neither side, so it never changes the result.
    const GroupState master = calcSpiLike(st[1], st[0], st[2], st[3], st.mid(0, 4));
    const GroupState slave = calcSpiLike(st[5], st[4], st[6], st[7], st.mid(4, 4));
    // A mix of one side warned and the other idle gives WARN_NO_SELECT. Any other mismatch, such
    // as SELECT_NO_WARN against NONE_SATE or NO_SELECT against NONE_SATE, gives SELECT_AND_WARN.
    if (master == slave)
        return master;
    if ((master == WARN_NO_SELECT && slave == NO_SELECT) || (master == NO_SELECT && slave == WARN_NO_SELECT))
        return WARN_NO_SELECT;
    return SELECT_AND_WARN;
}

PinStateRules::GroupState PinStateRules::calcNormalGroupState(const GroupRows& rows,
                                                              const QStringList& pins_sel_str) {
    // The single empty signal folds every row into one state, which stays NO_FUN when the group
    // has no rows.
    return calcAllNeeded(rows, pins_sel_str, {QString()});
}

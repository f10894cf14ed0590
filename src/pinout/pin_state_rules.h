#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Pin function and peripheral group state rules of the pinout tab.
//
// Everything here is a pure function of a group's function rows and the
// per-pin selection texts, so the pinout panel can recompute every group's
// state after each pin change without keeping anything between calls.
// PinoutLibCtrl derives from this class, which makes the enumerations and the
// rule functions members of the pin library as the panel addresses them.
class PinStateRules {
public:
    // State of one peripheral group, shown as the colour of its list entry.
    enum GroupState {
        NO_SELECT = 0,       // nothing chosen, nothing in the way
        SELECT_NO_WARN = 1,  // chosen, no signal meets a conflict
        SELECT_AND_WARN = 2, // chosen, some candidate pin taken elsewhere
        WARN_NO_SELECT = 3,  // nothing chosen, some candidate pins taken
        NONE_SATE = 4,       // a needed signal has no usable pin
    };

    // State of one signal (e.g. a UART's TX line) over its candidate rows.
    enum PinFunState {
        NO_FUN = 0,          // no candidate
        H_FUN_A_N_S = 1,     // only free candidates
        H_S_FUN_O_A_N_S = 2, // selected somewhere, none taken
        H_N_S_FUN_O_A_S = 3, // free and taken, none selected
        H_S_FUN_O_H_U = 4,   // selected somewhere and some taken
        A_FUN_U = 5,         // only taken candidates
    };

    // Which rule judges a group; chosen by the leading text of its name.
    enum RuleKind { I2C_RULE, UART_RULE, SPI_RULE, USB_RULE, I2S_RULE, NORMAL_RULE };

    // A group function row: [function name, pin number from 1, pin name,
    // type, English description, Chinese description].
    using GroupRows = QList<QStringList>;

    // A candidate pin of a signal that another function holds.
    struct TakenPin {
        QString function; // the group's function on that pin (row name)
        int pin = 0;      // from 1
        QString pin_name;
        QString used_for; // the function the pin carries now
    };
    // Why a group shows its state: the signals that have no candidate row
    // at all, and every candidate pin held by another function. The state
    // is the one calcGroupState gives.
    struct GroupReason {
        GroupState state = NO_SELECT;
        QStringList no_candidate;
        QList<TakenPin> taken;
    };
    static GroupReason explainGroupState(const QString& group, const GroupRows& rows,
                                         const QStringList& pins_sel_str);

    static RuleKind getGroupRuleKind(const QString& group);
    // The signal texts of a rule in claiming order (one empty text for the
    // single-signal rule).
    static QStringList signalTexts(RuleKind kind);
    // The state of one group under the rule its name selects.
    static GroupState calcGroupState(const QString& group, const GroupRows& rows,
                                     const QStringList& pins_sel_str);

    static GroupState calcI2cGroupState(const GroupRows& rows, const QStringList& pins_sel_str);
    static GroupState calcUartGroupState(const GroupRows& rows, const QStringList& pins_sel_str);
    static GroupState calcSpiGroupState(const GroupRows& rows, const QStringList& pins_sel_str);
    static GroupState calcUsbGroupState(const GroupRows& rows, const QStringList& pins_sel_str);
    static GroupState calcI2sGroupState(const GroupRows& rows, const QStringList& pins_sel_str);
    static GroupState calcNormalGroupState(const GroupRows& rows, const QStringList& pins_sel_str);

    // Offers one row to a signal. The row belongs to the signal when the
    // signal text is empty or occurs in the upper-cased function name; then
    // the state moves on by the pin's condition (free, selected for this
    // function, taken by another) and true is returned.
    static bool calcFunState(const QString& fun_name, const QString& pin_sel, PinFunState& state,
                             const QString& signal = QString());
    static GroupState calcState(const QList<PinFunState>& states);

    // A signal has no pin the user could still give it.
    static bool isMissing(PinFunState state) { return state == NO_FUN || state == A_FUN_U; }
    // Claims the rows for the signals in order (first match wins) and returns
    // one state per signal.
    static QList<PinFunState> calcSignalStates(const GroupRows& rows, const QStringList& pins_sel_str,
                                               const QStringList& signal_texts);
};

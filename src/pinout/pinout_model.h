#pragma once
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "res/pinout_lib_ctrl.h"

class FaceConfig;

// One pin configuration entry: [function name, mode, value]. For port pins
// and input functions mode is 1 input / 0 output and value the pull
// (PinoutLibCtrl::PullMode); for a timer output mode is 0 and value the
// frequency in hertz.
struct PinCfgEntry {
    QString name;
    int mode = 0;
    int value = 0;
    bool operator==(const PinCfgEntry& o) const {
        return name == o.name && mode == o.mode && value == o.value;
    }
};
using GroupCfg = QList<PinCfgEntry>; // the entries of one group
using PinsCfg = QList<GroupCfg>;     // one list per group, in group order

// The kind of settings row a function gets in the configuration pane, and
// the choices it offers. Shared by the pane (which builds the rows) and the
// model (which checks stored entries against them).
struct CfgRowSpec {
    enum Kind { NONE, INPUT, I2C, PORT, TIMER_OUT };
    Kind kind = NONE;
    int def_mode = 0;
    int def_value = 0;
    bool mode_editable = false;
    int pull_count = 3; // 2: no "Pull-down" choice

    static constexpr int kMinFreq = 1;
    static constexpr int kMaxFreq = 64000000;
    static constexpr int kDefFreq = 16000000;

    bool modeValid(int mode) const { return kind == TIMER_OUT ? mode == 0 : (mode == 0 || mode == 1); }
    bool valueValid(int value) const {
        return kind == TIMER_OUT ? (value >= kMinFreq && value <= kMaxFreq)
                                 : (value >= 0 && value < pull_count);
    }
};

// Everything the panes and the exports draw from: the current chip and the
// pin selection. A plain copy; the model owns the live one.
struct PinoutChipData {
    QString chip_name;                         // chip type "name"
    QString chip_type;                         // its "packaging" text
    QList<int> chip_view;                      // pins per side
    int chip_pins = 0;                         // sum of chip_view
    QStringList group_list;                    // sorted group names
    QList<PinStateRules::GroupRows> group_fun; // rows per group
    QList<QList<PinFun>> pins_fun;             // function entries per pin
    QStringList pin_sel_str;                   // chosen function name per pin ("" none)
    QList<PinSel> pin_sel_idx;                 // [function index, PinMode] per pin
    PinsCfg pins_cfg_sel;                      // configuration entries per group
};

// The pin selection model of the pinout tab, free of widgets: the current
// chip's data, the selection, the pin configuration, their text forms in the
// settings store and in pin configuration files, and the undo history of
// pin function changes. Every change is written into the settings store at
// once. GUI thread only.
class PinoutModel {
public:
    // Both must outlive the model.
    PinoutModel(PinoutLibCtrl& lib, FaceConfig& cfg);

    // ---- List form: "['a', 'b']", "[[['X', 1, 0]], []]". Quotes,
    // backslashes and control characters in texts are written as JSON \u
    // escapes so that every text reads back as written.
    static QString quoteListText(const QString& text);
    static QString toListForm(const QStringList& texts);
    static QString toListForm(const PinsCfg& cfg);
    // Single quotes become double quotes and the text is parsed as a JSON
    // array; nullopt when that fails.
    static std::optional<QJsonArray> readListForm(const QString& text);
    // A list of texts; nullopt when unreadable or an element is not a text.
    static std::optional<QStringList> readTextList(const QString& text);
    // A configuration list; unreadable text gives an empty list. An entry
    // that is not [text, integer, integer] is dropped; an element that is no
    // list counts as an empty one.
    static PinsCfg readCfgList(const QString& text);

    // ---- Rules over one chip.
    static CfgRowSpec getCfgRowSpec(const QString& group, const QString& fun_name, const QString& fun_type);
    // Default entries of one group for the present selection.
    static GroupCfg getIndexGroupCfg(const QString& group, const PinStateRules::GroupRows& rows,
                                     const QStringList& sel_str);
    // The stored entries of one group whose mode or value lies outside the
    // choices of its row in the configuration pane. They are kept as stored
    // (the overlay maps them like any other); this only names them.
    static GroupCfg outOfChoiceEntries(const QString& group, const PinStateRules::GroupRows& rows,
                                       const GroupCfg& cfg);

    // ---- State.
    const PinoutChipData& data() const { return d; }
    PinoutLibCtrl& lib() { return lib_ctrl; }
    int chipIndex() const { return chip_idx; }
    const QStringList& chipItems() const { return chip_items; }
    bool hasChip() const { return chip_loaded; }
    QList<PinStateRules::GroupState> groupStates() const;
    // Per group why it shows its state (same order as groupStates).
    QList<PinStateRules::GroupReason> groupReasons() const;

    // ---- Operations (the panel's algorithms).
    // Loads the chip of flat index idx; false (nothing changed) when the
    // library has no such chip type.
    bool loadChip(int idx);
    // Start-up and reset: stored chip index (0 when unusable), chip list,
    // chip data, stored selection and configuration. Clears the history.
    void initData();
    // Applies a stored selection as a whole; false when the defaults stay.
    bool setChipPinSelect(const QString& text);
    // Applies a stored configuration, completed per group; stores it when
    // the completion changed it.
    void setChipPinsCfgSel(const QString& text);
    // Completes cfg for the present chip; true when anything changed.
    bool completeCfg(PinsCfg& cfg) const;

    // A pin function change; false (nothing changed) for a pin index out of
    // range, a pin that is not an IO pin, or a name the pin does not have.
    bool pinSelectUpdated(int idx, const QString& fun);
    // Replaces the configuration list of group g and stores it.
    void setGroupCfg(int g, const GroupCfg& cfg);

    enum ChipChange { CHIP_SAME, CHIP_CHANGED, CHIP_REFUSED };
    // Chip type change from the chip type box. CHIP_REFUSED: the library
    // cannot make idx current; nothing is stored.
    ChipChange setChipTypeChanged(int idx);

    // External libraries from CHIP_RES_DIR; true when at least one was found.
    // The folder search runs through the search runner.
    bool loadOutResoure();
    // Runs a folder search job and returns when it is done. The default runs
    // it at once; a window hands it to a worker thread and shows that it is
    // busy meanwhile. The job touches no model or library state.
    using SearchRunner = std::function<void(const std::function<void()>& job)>;
    void setSearchRunner(SearchRunner runner) { search_runner = std::move(runner); }
    void runSearch(const std::function<void()>& job) const {
        if (search_runner)
            search_runner(job);
        else
            job();
    }

    // Pin configuration file. load: 1 when a line was accepted (the
    // libraries are then reloaded and initData has run), -1 otherwise.
    int loadConfigFromFile(const QString& path);
    bool saveConfigToFile(const QString& path) const;
    static constexpr qint64 kMaxConfigFileSize = 1 << 20;

    // ---- Undo history of pin function changes.
    static constexpr int kUndoDepth = 50;
    bool canUndo() const { return undo_pos > 0; }
    bool canRedo() const { return undo_pos < undo_steps.size(); }
    // Each returns true when the selection changed.
    bool undo();
    bool redo();
    void clearHistory();

private:
    struct UndoStep {
        int pin = -1;
        QStringList before; // every selection text before the change
        QString after;      // the function given to pin
    };
    bool applySelection(int idx, const QString& fun);
    void storeSelection();
    void storeCfg();

    PinoutLibCtrl& lib_ctrl;
    FaceConfig& face_cfg;
    SearchRunner search_runner;
    PinoutChipData d;
    QStringList chip_items;
    int chip_idx = 0;
    bool chip_loaded = false;
    QList<UndoStep> undo_steps;
    int undo_pos = 0;
};

/*
 * Holds the state behind the pinout tab for the current chip: its pins, groups and functions read
 * from PinoutLibCtrl, the function chosen on each pin, and per group a list of pin configuration
 * entries. Selections and configurations live in the FaceConfig settings as bracketed lists of
 * single-quoted texts, written by toListForm and read back through the JSON parser by
 * readListForm. initData loads the stored chip, falling back to chip 0, and only then the stored
 * selection and configuration, which both depend on the chip. pinSelectUpdated, setGroupCfg and
 * setChipTypeChanged change the state and write it back to the settings at once. Pin selection
 * changes feed a bounded undo history that is cleared whenever the chip changes.
 */
#include "pinout/pinout_model.h"

#include "config/config.h"
#include "fun/fun.h"
#include "fun/safe_write.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <climits>
#include <cmath>

namespace {

// Keys in the settings and in saved configuration files.
const QString kChipTypeKey = QStringLiteral("PIN_CHIP_TYPE");
const QString kResDirKey = QStringLiteral("CHIP_RES_DIR");
const QString kSelKey = QStringLiteral("PINOUT_SEL");
const QString kCfgKey = QStringLiteral("PINS_CFG_SEL");

std::optional<int> jsonInt(const QJsonValue& v) {
    // Only whole JSON numbers that fit an int pass: 2.5, 1e12 or a string give nullopt, so a bad
    // entry is dropped rather than truncated.
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < INT_MIN || d > INT_MAX)
        return std::nullopt;
    return static_cast<int>(d);
}

bool isPortGroup(const QString& group) {
    // Exact names only: "P10" or "P0_A" are not ports.
    static const QStringList ports{"P0", "P1", "P2", "P3", "P4", "P5"};
    return ports.contains(group);
}

int rowPin(const QStringList& row) {
    // Column 1 holds the pin number counted from 1; the result indexes pin_sel_str from 0, and a
    // missing or non-numeric column gives -1.
    return row.value(1).toInt() - 1;
}

} // namespace

PinoutModel::PinoutModel(PinoutLibCtrl& lib, FaceConfig& cfg) : lib_ctrl(lib), face_cfg(cfg) {}

// ---------------------------------------------------------------- list form

QString PinoutModel::quoteListText(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Any of these would end the text early or break the JSON reading
        // that turns single quotes into double ones.
        if (u < 0x20 || u == 0x7f || c == QLatin1Char('\'') || c == QLatin1Char('"') ||
            c == QLatin1Char('\\'))
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

// Two pins, one unassigned, give ['UART0_TX', ''].
QString PinoutModel::toListForm(const QStringList& texts) {
    QStringList parts;
    parts.reserve(texts.size());
    for (const QString& t : texts)
        parts.append(quoteListText(t));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Each group becomes a list of [name, mode, value] triples; an empty group is written as [] and
// keeps its place, so positions still match group_list.
QString PinoutModel::toListForm(const PinsCfg& cfg) {
    QStringList groups;
    groups.reserve(cfg.size());
    for (const GroupCfg& g : cfg) {
        QStringList entries;
        for (const PinCfgEntry& e : g)
            entries.append(
                QStringLiteral("[%1, %2, %3]").arg(quoteListText(e.name)).arg(e.mode).arg(e.value));
        groups.append(QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']'));
    }
    return QLatin1Char('[') + groups.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The quote swap relies on quoteListText having left no raw quote or backslash inside a text. A
// parse error or a top level that is not an array gives nullopt.
std::optional<QJsonArray> PinoutModel::readListForm(const QString& text) {
    QString json = text;
    json.replace(QLatin1Char('\''), QLatin1Char('"'));
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    return doc.array();
}

std::optional<QStringList> PinoutModel::readTextList(const QString& text) {
    // All or nothing: one element that is not a string rejects the whole list.
    const std::optional<QJsonArray> arr = readListForm(text);
    if (!arr)
        return std::nullopt;
    QStringList out;
    out.reserve(arr->size());
    for (const QJsonValue& v : *arr) {
        if (!v.isString())
            return std::nullopt;
        out.append(v.toString());
    }
    return out;
}

PinsCfg PinoutModel::readCfgList(const QString& text) {
    // Lenient per entry: malformed triples are skipped and a group that is not an array reads as
    // empty but keeps its place. Unreadable text gives an empty config, which completeCfg then
    // fills.
    PinsCfg cfg;
    const std::optional<QJsonArray> arr = readListForm(text);
    if (!arr)
        return cfg;
    for (const QJsonValue& g : *arr) {
        GroupCfg entries;
        for (const QJsonValue& e : g.toArray()) {
            const QJsonArray triple = e.toArray();
            if (triple.size() != 3 || !triple.at(0).isString())
                continue;
            const std::optional<int> mode = jsonInt(triple.at(1));
            const std::optional<int> value = jsonInt(triple.at(2));
            if (mode && value)
                entries.append({triple.at(0).toString(), *mode, *value});
        }
        cfg.append(entries);
    }
    return cfg;
}

// ---------------------------------------------------------------- rules

CfgRowSpec PinoutModel::getCfgRowSpec(const QString& group, const QString& fun_name,
                                      const QString& fun_type) {
    // Decides which configuration a pin row offers by substring tests on the group name in a fixed
    // order, the first match winning, so a name holding both ADC and UART is treated as ADC. Input
    // rows (fun_type "I") mostly get INPUT with default mode 1; the empty spec offers nothing.
    CfgRowSpec input;
    input.kind = CfgRowSpec::INPUT;
    input.def_mode = 1;
    const bool in = fun_type == QLatin1String("I");
    auto has = [&group](const char* s) { return group.contains(QLatin1String(s)); };
    if (has("ADC") || has("CLKTRIM"))
        return in ? input : CfgRowSpec{};
    if (has("I2C")) {
        // I2C rows qualify by function name in any direction: SCL and SDA get a pull-up default
        // with two pull choices.
        if (!fun_name.contains(QLatin1String("SCL")) && !fun_name.contains(QLatin1String("SDA")))
            return {};
        CfgRowSpec i2c;
        i2c.kind = CfgRowSpec::I2C;
        i2c.def_value = PinoutLibCtrl::PULL_UP;
        i2c.pull_count = 2;
        return i2c;
    }
    if (has("I2S") || has("KS"))
        return in ? input : CfgRowSpec{};
    // Reached only by names that failed the earlier tests; a port row has an editable mode
    // whatever its direction.
    if (isPortGroup(group)) {
        CfgRowSpec port;
        port.kind = CfgRowSpec::PORT;
        port.mode_editable = true;
        return port;
    }
    if (has("QDEC"))
        return in ? input : CfgRowSpec{};
    if (has("SPI"))
        return fun_name.contains(QLatin1String("MISO")) ? input : CfgRowSpec{};
    if (has("TIMER")) {
        // Timer inputs get INPUT, outputs ("O") get TIMER_OUT with kDefFreq, any other type gets
        // nothing.
        if (in)
            return input;
        if (fun_type != QLatin1String("O"))
            return {};
        CfgRowSpec timer;
        timer.kind = CfgRowSpec::TIMER_OUT;
        timer.def_value = CfgRowSpec::kDefFreq;
        return timer;
    }
    if (has("UART"))
        return in ? input : CfgRowSpec{};
    return {};
}

GroupCfg PinoutModel::getIndexGroupCfg(const QString& group, const PinStateRules::GroupRows& rows,
                                       const QStringList& sel_str) {
    // Builds a group's default configuration: one entry per row whose function is selected on that
    // row's pin, in row order. Example: a row ("I2C0_SCL", "12", …) counts when the selection text
    // at index 11 is "I2C0_SCL". TIMER_OUT rows get no default entry.
    GroupCfg out;
    for (const QStringList& row : rows) {
        const QString& name = row.value(0);
        if (sel_str.value(rowPin(row)) != name)
            continue;
        switch (getCfgRowSpec(group, name, row.value(3)).kind) {
        case CfgRowSpec::INPUT:
            out.append({name, 1, PinoutLibCtrl::NO_UP_NO_DOWN});
            break;
        case CfgRowSpec::I2C:
            out.append({name, 1, PinoutLibCtrl::PULL_UP});
            break;
        case CfgRowSpec::PORT:
            out.append({name, 0, PinoutLibCtrl::NO_UP_NO_DOWN});
            break;
        default:
            break;
        }
    }
    return out;
}

GroupCfg PinoutModel::outOfChoiceEntries(const QString& group, const PinStateRules::GroupRows& rows,
                                         const GroupCfg& cfg) {
    // Collects the entries whose mode or value falls outside what their row offers. Only the first
    // row with the entry's name is checked; an entry with no such row or with a NONE spec is left
    // out.
    GroupCfg out;
    for (const PinCfgEntry& e : cfg) {
        for (const QStringList& row : rows) {
            if (row.value(0) != e.name)
                continue;
            const CfgRowSpec choices = getCfgRowSpec(group, e.name, row.value(3));
            if (choices.kind != CfgRowSpec::NONE &&
                (!choices.modeValid(e.mode) || !choices.valueValid(e.value)))
                out.append(e);
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------- state

QList<PinStateRules::GroupState> PinoutModel::groupStates() const {
    // Empty until a chip has been loaded.
    if (!chip_loaded)
        return {};
    return lib_ctrl.getCurrentChipGroupState(d.pin_sel_str);
}

QList<PinStateRules::GroupReason> PinoutModel::groupReasons() const {
    if (!chip_loaded)
        return {};
    return lib_ctrl.getCurrentChipGroupReasons(d.pin_sel_str);
}

bool PinoutModel::loadChip(int idx) {
    // Asked first: a failed attempt would leave the library without a
    // current chip while the views still show one.
    if (!lib_ctrl.getIndexChipImage(idx).valid || !lib_ctrl.setIndexChipImageForCurrent(idx))
        return false;
    // Everything derived from the library's current chip is refreshed into d; chip_pins is the sum
    // of the view's counts, e.g. {8, 8, 8, 8} gives 32.
    const auto [name, packaging, mark] = lib_ctrl.getCurrentChipNameAndPackaging();
    Q_UNUSED(mark);
    d.chip_name = name;
    d.chip_type = packaging;
    d.chip_view = lib_ctrl.getCurrentChipPinView();
    d.chip_pins = 0;
    for (int n : d.chip_view)
        d.chip_pins += n;
    d.group_list = lib_ctrl.getCurrentChipGroups();
    d.group_fun.clear();
    for (const QString& g : d.group_list)
        d.group_fun.append(lib_ctrl.getCurrentChipGroupPinImage(g));
    d.pins_fun = lib_ctrl.getCurrentChipPinsFuns();
    // Selections start at the library defaults; initData replaces them with the stored ones when
    // those fit.
    d.pin_sel_str = lib_ctrl.getCurrentChipPinsDefaultSel();
    d.pin_sel_idx = lib_ctrl.getCurrentChipPinsDefaultSelPairs();
    chip_loaded = true;
    return true;
}

void PinoutModel::initData() {
    // Order matters: the chip must be loaded before the stored selection is checked against its
    // pin count, and the selection must be set before the configuration, whose defaults depend on
    // it. A stored chip index that fails to load is replaced by 0 in the settings.
    clearHistory();
    chip_idx = face_cfg.intCfg(kChipTypeKey);
    chip_items = lib_ctrl.getAllChipTypeName();
    if (!loadChip(chip_idx)) {
        chip_idx = 0;
        face_cfg.setToPinoutIntCfgValue(kChipTypeKey, 0);
        if (!loadChip(0)) {
            // No library at all: the panes show nothing.
            const PinsCfg keep = d.pins_cfg_sel;
            // Only pins_cfg_sel survives the reset, so the stored configuration is not lost with
            // the chip.
            d = PinoutChipData{};
            d.pins_cfg_sel = keep;
            chip_loaded = false;
            return;
        }
    }
    setChipPinSelect(face_cfg.strCfg(kSelKey));
    setChipPinsCfgSel(face_cfg.strCfg(kCfgKey));
}

bool PinoutModel::setChipPinSelect(const QString& text) {
    // All or nothing: the stored list needs one text per pin, each naming one of that pin's
    // functions or empty on an IO or NOP pin; otherwise it returns false and the library defaults
    // stay.
    const std::optional<QStringList> stored = readTextList(text);
    if (!stored || stored->size() != d.chip_pins || d.pins_fun.size() != d.chip_pins)
        return false;
    QList<PinSel> pairs = d.pin_sel_idx;
    for (int i = 0; i < d.chip_pins; ++i) {
        const QString& t = stored->at(i);
        const int mode = pairs.at(i).mode;
        if (t.isEmpty()) {
            if (mode != PinoutLibCtrl::IO_PIN && mode != PinoutLibCtrl::NOP_PIN)
                return false;
            pairs[i].fun_idx = -1;
            continue;
        }
        // fun_idx is the name's position among the pin's functions.
        const int f = PinoutLibCtrl::getFunsName(d.pins_fun.at(i)).indexOf(t);
        if (f < 0)
            return false;
        pairs[i].fun_idx = f;
    }
    QStringList texts = *stored;
    // One function on one IO pin: a hand-edited list naming it twice keeps
    // the later pin, as a change made in that order would have.
    for (int i = 0; i < texts.size(); ++i) {
        if (texts.at(i).isEmpty() || pairs.at(i).mode != PinoutLibCtrl::IO_PIN)
            continue;
        // Example: "UART0_TX" stored on IO pins 3 and 9 stays on pin 9 and pin 3 is cleared.
        for (int j = i + 1; j < texts.size(); ++j) {
            if (texts.at(j) == texts.at(i) && pairs.at(j).mode == PinoutLibCtrl::IO_PIN) {
                texts[i].clear();
                pairs[i].fun_idx = -1;
                break;
            }
        }
    }
    d.pin_sel_str = texts;
    d.pin_sel_idx = pairs;
    return true;
}

bool PinoutModel::completeCfg(PinsCfg& cfg) const {
    // Appends defaults for groups the config lacks and fills empty groups whose default is not
    // empty; a non-empty group is never touched, and groups beyond group_list stay. The result
    // tells callers whether to store the config.
    bool changed = false;
    for (int g = 0; g < d.group_list.size(); ++g) {
        const GroupCfg def = getIndexGroupCfg(d.group_list.at(g), d.group_fun.value(g), d.pin_sel_str);
        if (g >= cfg.size()) {
            cfg.append(def);
            changed = true;
        } else if (cfg.at(g).isEmpty() && !def.isEmpty()) {
            cfg[g] = def;
            changed = true;
        }
    }
    return changed;
}

void PinoutModel::setChipPinsCfgSel(const QString& text) {
    // Stored entries stay as they are, also outside the pane's choices (the
    // pane shows such a value as an entry of its own).
    PinsCfg cfg = readCfgList(text);
    completeCfg(cfg);
    d.pins_cfg_sel = cfg;
    // Stored again whenever reading changed it (completion, a dropped or
    // corrected entry), so the settings hold what the panes show.
    if (toListForm(cfg) != text)
        storeCfg();
}

bool PinoutModel::applySelection(int idx, const QString& fun) {
    // Sets fun on pin idx and frees every other IO pin carrying the same function; an empty fun
    // only clears. Returns whether any text changed. Callers check beforehand that idx is in range
    // and fun is empty or one of the pin's functions.
    const QList<PinFun>& funs = d.pins_fun.at(idx);
    const int f = fun.isEmpty() ? -1 : PinoutLibCtrl::getFunsName(funs).indexOf(fun);
    bool changed = d.pin_sel_str.at(idx) != fun;
    d.pin_sel_str[idx] = fun;
    d.pin_sel_idx[idx].fun_idx = f;
    if (fun.isEmpty())
        return changed;
    for (int i = 0; i < d.chip_pins; ++i) {
        if (i != idx && d.pin_sel_str.at(i) == fun && d.pin_sel_idx.at(i).mode == PinoutLibCtrl::IO_PIN) {
            d.pin_sel_str[i].clear();
            d.pin_sel_idx[i].fun_idx = -1;
            changed = true;
        }
    }
    return changed;
}

bool PinoutModel::pinSelectUpdated(int idx, const QString& fun) {
    // Returns false for no chip, a pin out of range, a pin that is not IO or a function the pin
    // lacks; otherwise true even when nothing changed, and the selection is stored either way.
    if (!chip_loaded || idx < 0 || idx >= d.chip_pins || idx >= d.pins_fun.size())
        return false;
    if (d.pin_sel_idx.at(idx).mode != PinoutLibCtrl::IO_PIN)
        return false;
    if (!fun.isEmpty() && !PinoutLibCtrl::getFunsName(d.pins_fun.at(idx)).contains(fun))
        return false;
    const QStringList before = d.pin_sel_str;
    if (applySelection(idx, fun)) {
        // A real change drops any redo steps past undo_pos, records the whole selection before it,
        // and removes the oldest step beyond kUndoDepth.
        undo_steps.erase(undo_steps.begin() + undo_pos, undo_steps.end());
        undo_steps.append({idx, before, fun});
        if (undo_steps.size() > kUndoDepth)
            undo_steps.removeFirst();
        undo_pos = undo_steps.size();
    }
    storeSelection();
    return true;
}

void PinoutModel::setGroupCfg(int g, const GroupCfg& cfg) {
    if (g < 0)
        return;
    // Grows the list with empty groups so index g exists: g = 5 with three groups adds three empty
    // ones first.
    while (d.pins_cfg_sel.size() <= g)
        d.pins_cfg_sel.append(GroupCfg{});
    d.pins_cfg_sel[g] = cfg;
    storeCfg();
}

PinoutModel::ChipChange PinoutModel::setChipTypeChanged(int idx) {
    // CHIP_SAME only when that index is already loaded; a failed load returns CHIP_REFUSED before
    // the index or the settings change.
    if (idx == chip_idx && chip_loaded)
        return CHIP_SAME;
    if (!loadChip(idx))
        return CHIP_REFUSED;
    chip_idx = idx;
    face_cfg.setToPinoutIntCfgValue(kChipTypeKey, idx);
    // The new defaults are stored too: else the old chip's selection comes
    // back after a restart on a chip of the same packaging.
    storeSelection();
    // Defaults are added for the new chip's groups while stored entries stay, since completeCfg
    // fills only missing or empty groups.
    if (completeCfg(d.pins_cfg_sel))
        storeCfg();
    // The recorded steps hold the old chip's selection lists, so they are dropped.
    clearHistory();
    return CHIP_CHANGED;
}

bool PinoutModel::loadOutResoure() {
    // The search runs on the directory as the library reports it after setting, through runSearch;
    // the library's answer on the found packs is returned.
    lib_ctrl.setExtLibDir(face_cfg.strCfg(kResDirKey));
    const QString dir = lib_ctrl.getExtLibDir();
    PackSearchResult found;
    runSearch([&found, dir] { found = PinoutLibCtrl::findPackLibs(dir); });
    return lib_ctrl.setExtLibs(found);
}

// ---------------------------------------------------------------- files

int PinoutModel::loadConfigFromFile(const QString& path) {
    // Returns -1 if the file cannot be read within kMaxConfigFileSize, is not valid UTF-8, or
    // yields no pinout keys; a leading byte order mark is dropped first.
    const FileReadResult file = Fun::readRegularFile(path, kMaxConfigFileSize);
    if (!file.ok)
        return -1;
    std::optional<QString> text = Fun::decodeUtf8(file.data);
    if (!text)
        return -1;
    if (text->startsWith(QChar(0xFEFF)))
        text->remove(0, 1);
    if (face_cfg.loadTabConfigText(*text, CfgArea::Pinout) <= 0)
        return -1;
    // On success the library directory and all state are reloaded from the new settings, which
    // also clears the history.
    loadOutResoure();
    initData();
    return 1;
}

bool PinoutModel::saveConfigToFile(const QString& path) const {
    // The four keys are written as key=value lines from the settings rather than from d. The chip
    // index takes its own arg calls because the multi-argument arg accepts only strings; that call
    // then fills %3 to %8.
    const QString body = QStringLiteral("%1=%2\n%3=%4\n%5=%6\n%7=%8\n")
                             .arg(kChipTypeKey)
                             .arg(face_cfg.intCfg(kChipTypeKey))
                             .arg(kResDirKey, face_cfg.strCfg(kResDirKey), kSelKey, face_cfg.strCfg(kSelKey),
                                  kCfgKey, face_cfg.strCfg(kCfgKey));
    SafeSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = body.toUtf8();
    // A short write cancels instead of committing; success depends on commit.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void PinoutModel::storeSelection() {
    face_cfg.setToPinoutStrCfgStrValue(kSelKey, toListForm(d.pin_sel_str));
}

void PinoutModel::storeCfg() {
    face_cfg.setToPinoutStrCfgStrValue(kCfgKey, toListForm(d.pins_cfg_sel));
}

// ---------------------------------------------------------------- history

bool PinoutModel::undo() {
    if (!canUndo() || !chip_loaded)
        return false;
    // undo_pos moves back before the length check, so a step whose list no longer fits the chip is
    // passed over as well.
    const UndoStep& step = undo_steps.at(--undo_pos);
    if (step.before.size() != d.chip_pins)
        return false;
    // The changed pin first, then the pins it had freed: each of them takes
    // back its function without freeing anything else.
    applySelection(step.pin, step.before.at(step.pin));
    // Example: pin 4 took UART0_TX away from pin 7; restoring pin 4's old text leaves pin 7 empty,
    // and this loop puts UART0_TX back on pin 7.
    for (int i = 0; i < d.chip_pins; ++i) {
        if (d.pin_sel_str.at(i) != step.before.at(i))
            applySelection(i, step.before.at(i));
    }
    storeSelection();
    return true;
}

bool PinoutModel::redo() {
    if (!canRedo() || !chip_loaded)
        return false;
    const UndoStep& step = undo_steps.at(undo_pos++);
    if (step.pin >= d.chip_pins)
        return false;
    // Replaying the step's text on its pin frees the other pins again, just as the original change
    // did.
    applySelection(step.pin, step.after);
    storeSelection();
    return true;
}

void PinoutModel::clearHistory() {
    // Called on start-up and on every chip change, since steps refer to one chip's pins.
    undo_steps.clear();
    undo_pos = 0;
}

/*
 * Holds two sets of pin libraries: checked JSON files found under in_lib_dir and checked ".pack"
 * files found under ext_lib_dir, both collected by LibWalk. The chip types of all libraries form
 * one flat index, built-in ones first, each in walk order. setIndexChipImageForCurrent selects one
 * type and caches its packaging, its sorted group names and the rows of each group. The
 * getCurrent* methods only read that cache and return empty results until a selection succeeds.
 * Group states and reasons pair current_groups with current_group_rows by position.
 */
#include "res/pinout_lib_ctrl.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <functional>

// The relative folder name is resolved against the working directory at construction time; a later
// change of working directory does not move it.
PinoutLibCtrl::PinoutLibCtrl(const QString& in_lib_path)
    : in_lib_dir(QFileInfo(in_lib_path).absoluteFilePath()),
      ext_lib_dir(QFileInfo(QStringLiteral("LUMIQOR")).absoluteFilePath()) {}

// Only the path changes; the external libraries already loaded stay until loadLibFromExtLibPath
// runs. A path that is not an existing folder is refused and the old one is kept.
bool PinoutLibCtrl::setExtLibDir(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    ext_lib_dir = QFileInfo(path).absoluteFilePath();
    return true;
}

namespace {

bool hasSuffix(const QFileInfo& info, const char* suffix) {
    return info.suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0;
}

// A depth-first search of a folder for library files, in name order so
// that the flat chip-type index stored in the settings means the same chip
// from run to run. Bounded in depth, entries and time; folders reached
// through links are not entered (nor is one reached twice).
class LibWalk {
public:
    // The time budget runs from construction, and seen, entries and clock build up across the
    // whole walk, so each search needs a new LibWalk.
    LibWalk(const LibSearchLimits& l, const char* s, std::function<void(const QString&)> f)
        : limits(l), suffix(s), on_file(std::move(f)) {
        clock.start();
    }
    bool truncated = false; // a bound left something out
    bool stopped = false;   // the entry or time budget is spent

    void walk(const QString& dir, int depth) {
        // A folder reached twice under different spellings is read once; an empty canonical path
        // means the folder is gone and it is skipped.
        const QString canon = QFileInfo(dir).canonicalFilePath();
        if (canon.isEmpty() || seen.contains(canon))
            return;
        seen.insert(canon);
        QFileInfoList entries;
        if (!listEntries(dir, &entries))
            return;
        for (const QFileInfo& info : qAsConst(entries)) {
            if (stopped || overTime())
                return;
            // Linked folders are skipped, while linked files are still handed to on_file.
            if (info.isSymLink() && info.isDir())
                continue;
            if (info.isDir()) {
                // The root has depth 0; with max_depth 2, folders at depths 0, 1 and 2 are read,
                // and subfolders of a depth-2 folder only set truncated.
                if (depth >= limits.max_depth)
                    truncated = true;
                else
                    walk(info.filePath(), depth + 1);
            } else if (hasSuffix(info, suffix)) {
                on_file(info.filePath());
            }
        }
    }

private:
    bool overTime() {
        // Once the time has passed, stopped stays set, so every level of the recursion returns at
        // its next entry.
        if (clock.elapsed() > limits.max_ms)
            stopped = truncated = true;
        return stopped;
    }
    // Streams the folder's entries (a huge folder costs only the budget),
    // then orders them by name as a sorted listing would.
    bool listEntries(const QString& dir, QFileInfoList* out) {
        QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        while (it.hasNext()) {
            it.next();
            // The entry count is for the whole walk, not per folder. When the budget runs out, the
            // current folder's list is dropped, so none of its files is loaded.
            if (++entries > limits.max_entries || overTime()) {
                stopped = truncated = true;
                return false;
            }
            out->append(it.fileInfo());
        }
        // QString::compare is case-sensitive and works on code units by default, so "B.json" sorts
        // before "a.json".
        std::sort(out->begin(), out->end(), [](const QFileInfo& a, const QFileInfo& b) {
            return a.fileName().compare(b.fileName()) < 0;
        });
        return true;
    }

    const LibSearchLimits limits; // a copy: callers may pass a temporary
    const char* suffix;
    std::function<void(const QString&)> on_file;
    QElapsedTimer clock;
    QSet<QString> seen;
    int entries = 0;
};

} // namespace

void PinoutLibCtrl::loadLibFromInLibPath() {
    loadDirAllJsonLib(in_lib_dir);
}

// Appends and clears nothing first, so each call adds to what is loaded; files that fail to load
// are skipped, and truncation is not recorded.
void PinoutLibCtrl::loadDirAllJsonLib(const QString& dir) {
    LibWalk walk(LibSearchLimits{}, "json", [this](const QString& path) {
        const LibResult lib = loadLibJsonFile(path);
        if (lib.first)
            in_lib_image.append(lib.second);
    });
    walk.walk(dir, 0);
}

bool PinoutLibCtrl::loadLibFromExtLibPath() {
    return setExtLibs(findPackLibs(ext_lib_dir));
}

// Adds to the external libraries but sets ext_search_truncated from this search alone; returns
// true only when this folder gave at least one library.
bool PinoutLibCtrl::loadDirAllPackLib(const QString& dir) {
    const PackSearchResult found = findPackLibs(dir);
    ext_lib_image.append(found.libs);
    ext_search_truncated = found.truncated;
    return !found.libs.isEmpty();
}

PackSearchResult PinoutLibCtrl::findPackLibs(const QString& dir, const LibSearchLimits& limits) {
    PackSearchResult found;
    // A path that is not a folder gives no libraries with truncated left false.
    if (!QFileInfo(dir).isDir())
        return found;
    LibWalk walk(limits, "pack", [&found](const QString& path) {
        const LibResult lib = decodeLoadPackFile(path);
        if (lib.first)
            found.libs.append(lib.second);
    });
    walk.walk(dir, 0);
    found.truncated = walk.truncated;
    return found;
}

bool PinoutLibCtrl::setExtLibs(const PackSearchResult& found) {
    ext_lib_image = found.libs;
    ext_search_truncated = found.truncated;
    return !found.libs.isEmpty();
}

// Same order as the flat index, so position k in this list is index k for getIndexChipImage; with
// full, each entry is the name, a space and the packaging text.
QStringList PinoutLibCtrl::getAllChipTypeName(bool full) const {
    QStringList names;
    for (const QList<PinoutLib>* libs : {&in_lib_image, &ext_lib_image}) {
        for (const PinoutLib& lib : *libs) {
            for (const ChipType& t : lib.types)
                names.append(full ? t.name + QLatin1Char(' ') + t.packaging : t.name);
        }
    }
    return names;
}

// Walks the libraries while counting their types. Example: built-in libraries of 3 and 2 types and
// idx 4: the first moves pos to 3, then 4 < 3 + 2 picks type 4 - 3 = 1 of the second. An idx past
// the last type gives a default ChipImage.
ChipImage PinoutLibCtrl::getIndexChipImage(int idx) const {
    ChipImage image;
    if (idx < 0)
        return image;
    int pos = 0;
    for (const QList<PinoutLib>* libs : {&in_lib_image, &ext_lib_image}) {
        for (const PinoutLib& lib : *libs) {
            if (idx >= pos + lib.types.size()) {
                pos += lib.types.size();
                continue;
            }
            image.type = lib.types.at(idx - pos);
            for (const ChipPackaging& p : lib.packagings) {
                if (p.mark == image.type.mark) {
                    image.packaging = p;
                    image.valid = true;
                    return image;
                }
            }
            // A type whose mark names no packaging of its own library gives an invalid image;
            // checkLibDatas refuses such files, so loaded libraries do not reach this.
            return ChipImage();
        }
    }
    return image;
}

bool PinoutLibCtrl::setIndexChipImageForCurrent(int idx) {
    // Cleared first, so a failed selection leaves nothing selected rather than the previous chip.
    current_image = ChipImage();
    current_groups.clear();
    current_group_rows.clear();
    const ChipImage image = getIndexChipImage(idx);
    if (!image.valid)
        return false;
    current_image = image;
    current_groups = getGroupsImage(image.packaging);
    // Rows are built once per group here, so the getCurrent* methods never rebuild them.
    for (const QString& g : current_groups)
        current_group_rows.append(getChipGroupPinImage(image.packaging, g));
    return true;
}

std::tuple<QString, QString, std::optional<int>> PinoutLibCtrl::getCurrentChipNameAndPackaging() const {
    // The mark is nullopt only when nothing is selected.
    if (!current_image.valid)
        return {QString(), QString(), std::nullopt};
    return {current_image.type.name, current_image.type.packaging, current_image.type.mark};
}

QList<int> PinoutLibCtrl::getCurrentChipPinView() const {
    return current_image.valid ? current_image.packaging.pin_view : QList<int>();
}

QList<QList<PinFun>> PinoutLibCtrl::getCurrentChipPinsFuns() const {
    QList<QList<PinFun>> funs;
    if (current_image.valid) {
        for (const PinInfo& pin : current_image.packaging.pin_info)
            funs.append(pin.fun);
    }
    return funs;
}

QStringList PinoutLibCtrl::getCurrentChipGroups() const {
    return current_groups;
}

PinoutLibCtrl::GroupRows PinoutLibCtrl::getCurrentChipGroupPinImage(const QString& group) const {
    const int i = current_groups.indexOf(group);
    if (i >= 0)
        return current_group_rows.at(i);
    // Rows come only from pins that list the group, so a name that no pin
    // lists has none.
    return GroupRows();
}

QStringList PinoutLibCtrl::getCurrentChipPinsDefaultSel() const {
    QStringList texts;
    if (current_image.valid)
        getPinsDefaultSel(current_image.packaging, &texts, nullptr);
    return texts;
}

QList<PinSel> PinoutLibCtrl::getCurrentChipPinsDefaultSelPairs() const {
    QList<PinSel> pairs;
    if (current_image.valid)
        getPinsDefaultSel(current_image.packaging, nullptr, &pairs);
    return pairs;
}

QList<PinStateRules::GroupState>
PinoutLibCtrl::getCurrentChipGroupState(const QStringList& pins_sel_str) const {
    QList<GroupState> states;
    states.reserve(current_groups.size());
    // current_groups and current_group_rows are filled together in setIndexChipImageForCurrent, so
    // index i refers to the same group in both.
    for (int i = 0; i < current_groups.size(); ++i)
        states.append(calcGroupState(current_groups.at(i), current_group_rows.at(i), pins_sel_str));
    return states;
}

QList<PinStateRules::GroupReason>
PinoutLibCtrl::getCurrentChipGroupReasons(const QStringList& pins_sel_str) const {
    QList<GroupReason> reasons;
    reasons.reserve(current_groups.size());
    for (int i = 0; i < current_groups.size(); ++i)
        reasons.append(explainGroupState(current_groups.at(i), current_group_rows.at(i), pins_sel_str));
    return reasons;
}

QStringList PinoutLibCtrl::getFunsName(const QList<PinFun>& funs) {
    QStringList names;
    for (const PinFun& f : funs)
        names.append(getFunName(f));
    return names;
}

// Checked libraries guarantee that this sum equals the number of pin_info entries.
int PinoutLibCtrl::getChipPinNums(const ChipPackaging& packaging) {
    int sum = 0;
    for (int n : packaging.pin_view)
        sum += n;
    return sum;
}

// Each group is taken once, at its first occurrence, then sorted.
QStringList PinoutLibCtrl::getGroupsImage(const ChipPackaging& packaging) {
    QStringList groups;
    for (const PinInfo& pin : packaging.pin_info) {
        for (const QString& g : pin.group) {
            if (!groups.contains(g))
                groups.append(g);
        }
    }
    // Plain character-code order: TIMER10 before TIMER2.
    std::sort(groups.begin(), groups.end());
    return groups;
}

// One row per function whose name starts with group. Example: the fifth pin, first function "PA3",
// second "UART2_RX", group "UART2" gives the row "UART2_RX", "5", "PA3", then what getFunType,
// getFunEnDesc and getFunCnDesc return.
PinoutLibCtrl::GroupRows PinoutLibCtrl::getChipGroupPinImage(const ChipPackaging& packaging,
                                                             const QString& group) {
    GroupRows rows;
    for (int i = 0; i < packaging.pin_info.size(); ++i) {
        const PinInfo& pin = packaging.pin_info.at(i);
        if (!pin.group.contains(group) || pin.fun.isEmpty())
            continue;
        // Pin numbers are 1-based positions in pin_info.
        const QString pin_no = QString::number(i + 1);
        const QString pin_name = getFunName(pin.fun.at(0));
        for (const PinFun& f : pin.fun) {
            if (getFunName(f).startsWith(group))
                rows.append(
                    {getFunName(f), pin_no, pin_name, getFunType(f), getFunEnDesc(f), getFunCnDesc(f)});
        }
    }
    sortListImage(rows);
    return rows;
}

namespace {

// Natural order of one field: the stem (text before the trailing decimal
// digits) by character codes, then the trailing number (-1 when there is
// none). Numbers are compared as digit strings so that any length works.
struct NaturalKey {
    QStringRef stem;
    QStringRef digits; // without leading zeros; null when there is no number
    bool has_number = false;
};

// Example "A007": end stops at 1, so stem is "A"; the zeros are skipped up to the last character,
// so digits is "7". The size - 1 bound keeps a lone zero: "A0" gives digits "0".
NaturalKey naturalKey(const QString& text) {
    int end = text.size();
    while (end > 0 && text.at(end - 1) >= QLatin1Char('0') && text.at(end - 1) <= QLatin1Char('9'))
        --end;
    NaturalKey key;
    key.stem = text.leftRef(end);
    key.has_number = end < text.size();
    int start = end;
    while (start < text.size() - 1 && text.at(start) == QLatin1Char('0'))
        ++start;
    key.digits = text.midRef(start);
    return key;
}

// Examples: "TIM2" before "TIM10" because the shorter digit string is smaller; "A" before "A1";
// "A007" equals "A7". Only trailing digits count, so "UART2_RX" and "UART10_TX" compare by plain
// codes and "UART10_TX" comes first.
int compareField(const QString& a, const QString& b) {
    const NaturalKey ka = naturalKey(a);
    const NaturalKey kb = naturalKey(b);
    const int stem = ka.stem.compare(kb.stem, Qt::CaseSensitive);
    if (stem != 0)
        return stem;
    if (ka.has_number != kb.has_number)
        return ka.has_number ? 1 : -1;
    if (!ka.has_number || ka.digits.size() != kb.digits.size())
        return ka.digits.size() - kb.digits.size();
    return ka.digits.compare(kb.digits, Qt::CaseSensitive);
}

// Compares field by field; when one row is a prefix of the other, the shorter row comes first.
bool rowLess(const QStringList& a, const QStringList& b) {
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const int c = compareField(a.at(i), b.at(i));
        if (c != 0)
            return c < 0;
    }
    return a.size() < b.size();
}

} // namespace

void PinoutLibCtrl::sortListImage(GroupRows& rows) {
    // A stable sort with this ordering leaves the rows exactly where a
    // stable bubble sort would, in n log n.
    std::stable_sort(rows.begin(), rows.end(), rowLess);
}

void PinoutLibCtrl::getPinsDefaultSel(const ChipPackaging& packaging, QStringList* texts,
                                      QList<PinSel>* pairs) {
    // One entry per pin in pin order, for texts and pairs alike; either output may be null.
    for (const PinInfo& pin : packaging.pin_info) {
        PinSel sel{-1, IO_PIN};
        if (pin.fun.size() == 1) {
            const QString name = getFunName(pin.fun.at(0)).toUpper();
            const QString type = getFunType(pin.fun.at(0)).toUpper();
            // The type is tested before the name, so a one-function pin of type P counts as power
            // even when its name contains XC or RESET; a one-function pin that matches nothing
            // stays {-1, IO_PIN}.
            if (type == QLatin1String("P"))
                sel = {0, POW_PIN};
            else if (type == QLatin1String("NC"))
                sel = {-1, NOP_PIN};
            else if (name.contains(QLatin1String("XC")))
                sel = {0, OSC_PIN};
            else if (name.contains(QLatin1String("RESET")))
                sel = {0, RST_PIN};
            else if (name.contains(QLatin1String("ANT")))
                sel = {0, ANT_PIN};
        } else {
            // Debug pins start on their debug function; the last one wins.
            for (int i = 0; i < pin.fun.size(); ++i) {
                if (getFunName(pin.fun.at(i)).contains(QLatin1String("SWD"), Qt::CaseInsensitive))
                    sel.fun_idx = i;
            }
        }
        // A pin with no selected function adds an empty string, so texts keeps one entry per pin.
        if (texts)
            texts->append(sel.fun_idx >= 0 ? getFunName(pin.fun.at(sel.fun_idx)) : QString());
        if (pairs)
            pairs->append(sel);
    }
}

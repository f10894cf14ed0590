#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <tuple>
#include <utility>

#include "fun/fun.h"
#include "pinout/pin_state_rules.h"

class QJsonDocument;

// One function entry: [name, type, English description, Chinese description].
using PinFun = QStringList;

// One pin of a packaging: its function entries (entry 0 names the pin) and
// the peripheral groups it belongs to.
struct PinInfo {
    QList<PinFun> fun;
    QStringList group;
    bool operator==(const PinInfo& o) const { return fun == o.fun && group == o.group; }
};

// One physical package with its pin-out ("chip_packagings" element).
struct ChipPackaging {
    int mark = 0;
    QList<int> pin_view; // pins per side, in drawing order
    QList<PinInfo> pin_info;
    bool operator==(const ChipPackaging& o) const {
        return mark == o.mark && pin_view == o.pin_view && pin_info == o.pin_info;
    }
};

// One orderable chip bound to a packaging by mark ("chip_types" element).
struct ChipType {
    QString name;
    QString packaging;
    int mark = 0;
    bool operator==(const ChipType& o) const {
        return name == o.name && packaging == o.packaging && mark == o.mark;
    }
};

// A loaded library: the pair (packagings, chip types), in file order.
struct PinoutLib {
    QList<ChipPackaging> packagings; // OncePinoutImageIdx::packagings_idx
    QList<ChipType> types;           // OncePinoutImageIdx::types_idx
    bool operator==(const PinoutLib& o) const { return packagings == o.packagings && types == o.types; }
};

// A chip type with its packaging; valid is false for "(none, none)".
struct ChipImage {
    bool valid = false;
    ChipPackaging packaging;
    ChipType type;
};

// Pin selection pair: chosen function index (-1 none) and PinMode.
struct PinSel {
    int fun_idx = -1;
    int mode = 0;
    bool operator==(const PinSel& o) const { return fun_idx == o.fun_idx && mode == o.mode; }
};

using LibResult = std::pair<bool, PinoutLib>;

// Bounds of a library folder search. A pin configuration file names the
// folder, so it may name "/" or "/proc": the search stops at these bounds
// and never follows links to folders.
struct LibSearchLimits {
    int max_depth = 8;       // folder levels below the named one
    int max_entries = 20000; // entries looked at in all
    int max_ms = 3000;       // time spent
};

// The libraries of one folder search, and whether a bound cut it short.
struct PackSearchResult {
    QList<PinoutLib> libs;
    bool truncated = false;
};

// The chip pin library of the pinout tab: finds, checks and holds the pin
// libraries (".json" in the built-in folder, scrambled ".pack" in the
// external folder), keeps one chip type current and answers the queries the
// pinout views are built on. The group state rules come from PinStateRules.
// GUI thread only; no locking.
class PinoutLibCtrl : public PinStateRules {
public:
    enum PinFunIndex { name_idx = 0, type_idx = 1, en_desc_idx = 2, cn_desc_idx = 3 };
    enum OncePinoutImageIdx { packagings_idx = 0, types_idx = 1 };
    enum PinMode { IO_PIN = 0, POW_PIN = 1, OSC_PIN = 2, RST_PIN = 3, ANT_PIN = 4, NOP_PIN = 5 };
    enum PinCfgIdx { PIN_NAME_IDX = 0, PIN_GPIO_MODE_IDX = 1, PIN_PULL_IDX = 2 };
    enum PullMode { NO_UP_NO_DOWN = 0, PULL_UP = 1, PULL_DOWN = 2 };

    // Library scrambling constant of the ".pack" form: every byte of the
    // JSON text is XORed with it. Writer and reader must agree, so changing
    // it makes every ".pack" file in the field unreadable.
    static constexpr quint8 kLibScrambleKey = 0xA7;
    // Larger files are not libraries; refusing them keeps a stray big file
    // in a library folder from being read into memory.
    static constexpr qint64 kMaxLibFileSize = kPinLibraryFileLimit;

    explicit PinoutLibCtrl(const QString& in_lib_path);

    // Loading.
    bool setExtLibDir(const QString& path);
    void loadLibFromInLibPath();
    void loadDirAllJsonLib(const QString& dir);
    bool loadLibFromExtLibPath();
    bool loadDirAllPackLib(const QString& dir);
    // The ".pack" libraries of a folder, depth first in name order, within
    // the bounds. Touches no member: safe on any thread.
    static PackSearchResult findPackLibs(const QString& dir, const LibSearchLimits& limits = {});
    // Takes the result of a search as the external libraries; true when it
    // found any.
    bool setExtLibs(const PackSearchResult& found);
    // Whether the last external search stopped at a bound.
    bool extSearchTruncated() const { return ext_search_truncated; }
    static LibResult loadLibJsonFile(const QString& path, QString* why = nullptr);
    static LibResult setDatasToImage(const QByteArray& bytes, QString* why = nullptr);
    static LibResult decodeLoadPackFile(const QString& path, QString* why = nullptr);
    // Writes the ".pack" form of a ".json" file; false when the source is
    // unreadable, invalid (with check), or cannot be written.
    static bool encodeJsonFile(const QString& json_path, const QString& pack_path = QString(),
                               bool check = true, QString* why = nullptr, QString* out_path = nullptr);

    // The building blocks of the two file forms.
    static LibResult getAndCheckLibDatas(const QJsonDocument& doc, QString* why = nullptr);
    static bool decodeTextBytes(const QByteArray& bytes, QString* text, QString* why = nullptr);
    static QByteArray encodePackBytes(const QByteArray& plain, bool* ok = nullptr);
    static bool decodePackBytes(const QByteArray& pack, QByteArray* plain, QString* why = nullptr);
    static QString getPackPath(const QString& json_path, const QString& pack_path);

    // Queries.
    QStringList getAllChipTypeName(bool full = true) const;
    ChipImage getIndexChipImage(int idx) const;
    bool setIndexChipImageForCurrent(int idx);
    std::tuple<QString, QString, std::optional<int>> getCurrentChipNameAndPackaging() const;
    QList<int> getCurrentChipPinView() const;
    QList<QList<PinFun>> getCurrentChipPinsFuns() const;
    QStringList getCurrentChipGroups() const;
    GroupRows getCurrentChipGroupPinImage(const QString& group) const;
    // Default selection per pin, as texts and as [function index, PinMode]
    // pairs (the two results of one computation).
    QStringList getCurrentChipPinsDefaultSel() const;
    QList<PinSel> getCurrentChipPinsDefaultSelPairs() const;
    QList<GroupState> getCurrentChipGroupState(const QStringList& pins_sel_str) const;
    QList<GroupReason> getCurrentChipGroupReasons(const QStringList& pins_sel_str) const;

    static QString getFunName(const PinFun& fun) { return field(fun, name_idx); }
    static QString getFunType(const PinFun& fun) { return field(fun, type_idx); }
    static QString getFunEnDesc(const PinFun& fun) { return field(fun, en_desc_idx); }
    static QString getFunCnDesc(const PinFun& fun) { return field(fun, cn_desc_idx); }
    static QStringList getFunsName(const QList<PinFun>& funs);
    static int getChipPinNums(const ChipPackaging& packaging);

    static QStringList getGroupsImage(const ChipPackaging& packaging);
    static GroupRows getChipGroupPinImage(const ChipPackaging& packaging, const QString& group);
    static void sortListImage(GroupRows& rows);
    static void getPinsDefaultSel(const ChipPackaging& packaging, QStringList* texts, QList<PinSel>* pairs);

    const QString& getInLibDir() const { return in_lib_dir; }
    const QString& getExtLibDir() const { return ext_lib_dir; }
    const QList<PinoutLib>& getInLibImage() const { return in_lib_image; }
    const QList<PinoutLib>& getExtLibImage() const { return ext_lib_image; }
    bool hasCurrentImage() const { return current_image.valid; }

private:
    static QString field(const PinFun& fun, int idx) { return idx < fun.size() ? fun.at(idx) : QString(); }

    QString in_lib_dir;
    QString ext_lib_dir;
    QList<PinoutLib> in_lib_image;
    QList<PinoutLib> ext_lib_image;
    bool ext_search_truncated = false;
    ChipImage current_image;
    // Derived from current_image when it is set: the queries after every pin
    // change then only run the rules.
    QStringList current_groups;
    QList<GroupRows> current_group_rows;
};

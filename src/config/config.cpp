/*
 * Holds the tool's settings in fixed per-area tables of integer and text entries, filled with
 * defaults by the constructor and changed only through setters that update keys already in the
 * tables. The main settings file is read line by line: each line must end in a check character,
 * and its key goes to the first area that holds it, tried as an integer first and then as text.
 * Saving writes every integer section, then every text section, through a SafeSaveFile that is
 * committed only after the stream reports no error. Per-tab files use the same key=value lines
 * without the check character and only fill the area they are given.
 */
#include "config/config.h"

#include "fun/fun.h"
#include "fun/safe_write.h"
#include "version/version.h"

#include <QDebug>

namespace {
// Turns an area into the index of its section in int_sections and str_sections; the enum values
// run 0 to 4, matching kCfgAreaCount.
int idx(CfgArea area) {
    return static_cast<int>(area);
}

// Splits "key=value" into a stripped key and the untouched value.
bool splitKeyValue(const QString& line, QString* key, QString* value) {
    // eq <= 0 rejects a line with no '=' and one that starts with '=', so an empty key is never
    // looked up; the value keeps its inner and leading blanks, e.g. "PORT= COM1" gives key "PORT"
    // and value " COM1".
    int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1);
    return true;
}

// Other_Control covers line feed, carriage return and tab, so any of them makes the value
// unstorable.
bool hasControlChar(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

} // namespace

// Fills every key the store will ever know with its default; the setters only overwrite these
// entries, so a key missing here can never be loaded or saved.
FaceConfig::FaceConfig(const QString& name) : file_name(name) {
    int_sections[idx(CfgArea::General)] = {{"language_model", 0}, {"MAIN_FACE_VIEW", 0}};
    int_sections[idx(CfgArea::RfTest)] = {
        {"RF_SERIAL_BAUD", 115200},  {"RF_SERIAL_PARITY", 0},  {"RF_SERIAL_DATA_BITS", 3},
        {"RF_SERIAL_STOP_BITS", 0},  {"RF_CON_FACE", 0},       {"RF_USB_VID", 1133},
        {"RF_USB_PID", 49271},       {"RF_TEST_FACE", 0},      {"RF_TX_CH_IDX", 0},
        {"RF_TX_DLEN_IDX", 37},      {"RF_TX_PAYLOAD_IDX", 0}, {"RF_TX_PHY_IDX", 0},
        {"RF_TX_POW_IDX", 0},        {"RF_TX_PKN", 1000},      {"RF_TX_TCONT", 1},
        {"RF_TX_DEV_RPT_MD", 0},     {"RF_CARRIER_CH_IDX", 1}, {"RF_CARRIER_POW_IDX", 0},
        {"RF_TX_CARRIER_RPT_MD", 0}, {"RF_RX_CH_IDX", 0},      {"RF_RX_PHY_IDX", 0},
        {"RF_RX_MODU_IDX", 0},       {"RF_RX_RD_RSSI", 1},     {"RF_RX_LOG_VIEW_MODE", 1},
    };
    int_sections[idx(CfgArea::RfSing)] = {
        {"SGCL_PORT_BAUD", 115200}, {"SGCL_PORT_PARITY", 0}, {"SGCL_PORT_DATA_BITS", 3},
        {"SGCL_PORT_STOP_BITS", 0}, {"SGCL_START_FREQ", 0},  {"SGCL_END_FREQ", 39},
        {"SGCL_CH_TIM", 0},         {"SGCL_MAX_LAST_N", 30}, {"SGCL_MIN_RSSI", -110},
        {"SGCL_MAX_RSSI", -20},
    };
    int_sections[idx(CfgArea::Pinout)] = {{"PIN_CHIP_TYPE", 0}};
    int_sections[idx(CfgArea::Dfu)] = {
        {"DFU_USB_VID", 1133}, {"DFU_USB_PID", 49271},    {"DFU_BUUF_SIZE", 256},
        {"DFU_TRANS_WAIT", 0}, {"DFU_COMPLETES_MODE", 0}, {"DFU_EXE_OUT_MODE", 0},
    };
    str_sections[idx(CfgArea::RfTest)] = {
        {"RF_SERIAL_PORT", "COM1"}, {"RF_USB_FILTER", "&MI_02"}, {"RF_USB_DEVICE", ""}};
    str_sections[idx(CfgArea::RfSing)] = {{"SGCL_PORT", "COM1"}};
    str_sections[idx(CfgArea::Pinout)] = {
        {"CHIP_RES_DIR", "LUMIQOR"}, {"PINOUT_SEL", "[]"}, {"PINS_CFG_SEL", "[]"}};
    str_sections[idx(CfgArea::Dfu)] = {{"DFU_USB_FILTER", "&MI_02"},
                                       {"DFU_USB_DEVICE", ""},
                                       {"DFU_PG_FILE_PATH", ""},
                                       {"DFU_OUT_EXE_TITLE", "LMQ472xDfu"}};
}

// The name depends on Version().name, so two builds with different names keep separate settings
// files.
QString FaceConfig::defaultFileName() {
    return Version().name + QLatin1String(kConfigFileSuffix);
}

// Linear search through the areas in CfgArea order; the first area holding the key wins, and an
// unknown key gives nullopt rather than a default.
std::optional<int> FaceConfig::getIntCfg(const QString& key) const {
    for (const IntSection& section : int_sections)
        for (const auto& kv : section)
            if (kv.first == key)
                return kv.second;
    return std::nullopt;
}

std::optional<QString> FaceConfig::getStrCfg(const QString& key) const {
    for (const StrSection& section : str_sections)
        for (const auto& kv : section)
            if (kv.first == key)
                return kv.second;
    return std::nullopt;
}

// Tries each area in turn and stops at the first that holds the key; false means no area knows it,
// and nothing is added.
bool FaceConfig::setIntCfgValue(const QString& key, int value) {
    for (int a = 0; a < kCfgAreaCount; ++a)
        if (setToIntCfgValue(static_cast<CfgArea>(a), key, value))
            return true;
    return false;
}

// A value that is not a plain decimal integer is refused before any lookup, so the stored entry
// stays unchanged.
bool FaceConfig::setIntCfgStrValue(const QString& key, const QString& text) {
    std::optional<int> value = parseInt(text);
    return value && setIntCfgValue(key, *value);
}

bool FaceConfig::setStrCfgValue(const QString& key, const QString& value) {
    for (int a = 0; a < kCfgAreaCount; ++a)
        if (setToStrCfgValue(static_cast<CfgArea>(a), key, value))
            return true;
    return false;
}

bool FaceConfig::setToIntCfgValue(CfgArea area, const QString& key, int value) {
    for (auto& kv : int_sections[idx(area)]) {
        if (kv.first == key) {
            kv.second = value;
            return true;
        }
    }
    return false;
}

bool FaceConfig::setToIntCfgStrValue(CfgArea area, const QString& key, const QString& text) {
    std::optional<int> value = parseInt(text);
    return value && setToIntCfgValue(area, key, *value);
}

bool FaceConfig::setToStrCfgValue(CfgArea area, const QString& key, const QString& value) {
    // A line break inside a value would split its line in the file, and the
    // next start would read something else; other control characters have
    // no place in a port name, a filter or a path either.
    if (hasControlChar(value))
        return false;
    // Only an existing key of this area is changed; a key of another area or an integer key
    // returns false.
    for (auto& kv : str_sections[idx(area)]) {
        if (kv.first == key) {
            kv.second = value;
            return true;
        }
    }
    return false;
}

// The digit scan rejects inner blanks, hex and decimal points before toInt runs; toInt then
// catches overflow. Example: " -12 " becomes "-12", start is 1, all digits, result -12; "+" alone
// fails at start == size; "99999999999" passes the scan but fails toInt.
std::optional<int> FaceConfig::parseInt(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int start = (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) ? 1 : 0;
    if (start == t.size())
        return std::nullopt;
    for (int i = start; i < t.size(); ++i)
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    int value = t.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// The check character depends only on whether anything is left after cutting `tail` characters off
// the end: "U" when nothing is, "@" otherwise. With tail 1 it judges a line without its last
// character.
QString FaceConfig::calcStrKey(const QString& text, int tail) {
    QString body = tail > 0 ? text.left(qMax(0, text.size() - tail)) : text;
    return body.isEmpty() ? QStringLiteral("U") : QStringLiteral("@");
}

// Example: "A=1" is written as "A=1@".
QString FaceConfig::encode(const QString& text) {
    return text + calcStrKey(text);
}

// Example: for "A=1@" the last character "@" matches calcStrKey("A=1@", 1), which judges "A=1" and
// gives "@", so the line is kept; a line without a check character is skipped by loadConfigData.
bool FaceConfig::decode(const QString& line) {
    if (line.isEmpty())
        return false;
    return line.right(1) == calcStrKey(line, 1);
}

// A missing or unreadable file returns without touching the tables, so the defaults stay in force.
void FaceConfig::loadConfig() {
    const FileReadResult file = Fun::readRegularFile(file_name, kSettingsFileLimit);
    if (file.ok)
        loadConfigData(file.data);
}

void FaceConfig::loadConfigData(const QByteArray& bytes) {
    // A byte-order mark stays a character, so a first line that starts with
    // one carries an unknown key and is skipped.
    const std::optional<QString> text = Fun::decodeUtf8(bytes);
    if (!text)
        return;
    // Lines are split on '\n' only; trimming below also removes the '\r' of files with Windows
    // line ends before the check character is tested.
    const QStringList lines = text->split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        QString line = raw.trimmed();
        if (line.isEmpty() || !decode(line))
            continue;
        // The check character is removed before splitting, so it never becomes part of a value.
        line.chop(1);
        QString key, value;
        if (!splitKeyValue(line, &key, &value))
            continue;
        // An integer key with a non-numeric value fails both setters and keeps its old value; a
        // text key always falls through to setStrCfgValue because no integer section holds it.
        if (!setIntCfgStrValue(key, value))
            setStrCfgValue(key, value);
    }
}

// With enc set, the check character is appended so loadConfigData accepts the line; per-tab files
// pass false.
void FaceConfig::writeLine(QTextStream& out, const QString& body, bool enc) {
    out << (enc ? encode(body) : body) << '\n';
}

void FaceConfig::saveIntConfigToFile(QTextStream& out, CfgArea area, bool enc) const {
    for (const auto& kv : int_sections[idx(area)])
        writeLine(out, kv.first + QLatin1Char('=') + QString::number(kv.second), enc);
}

void FaceConfig::saveStrConfigToFile(QTextStream& out, CfgArea area, bool enc) const {
    for (const auto& kv : str_sections[idx(area)])
        writeLine(out, kv.first + QLatin1Char('=') + kv.second, enc);
}

// Keys are found by name on load, so writing all integer sections before the text sections does
// not affect reading back.
bool FaceConfig::saveConfg() const {
    SafeSaveFile file(file_name);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "settings not saved:" << file.errorString();
        return false;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out.setGenerateByteOrderMark(false);
    for (int a = 0; a < kCfgAreaCount; ++a)
        saveIntConfigToFile(out, static_cast<CfgArea>(a));
    for (int a = 0; a < kCfgAreaCount; ++a)
        saveStrConfigToFile(out, static_cast<CfgArea>(a));
    // The flush must come before the status test, or errors on the last buffered lines would go
    // unnoticed.
    out.flush();
    if (out.status() != QTextStream::Ok) {
        // On a stream error the write is cancelled and commit is never reached, so a partly
        // written file is not committed.
        file.cancelWriting();
        qWarning().noquote() << "settings not saved:" << file.errorString();
        return false;
    }
    if (!file.commit()) {
        qWarning().noquote() << "settings not saved:" << file.errorString();
        return false;
    }
    return true;
}

// -1 tells the caller the file could not be read at all, unlike 0, which means it was read but
// matched no key.
int FaceConfig::loadTabConfigFile(const QString& path, CfgArea area) {
    const FileReadResult file = Fun::readRegularFile(path, kSettingsFileLimit);
    return file.ok ? loadTabConfigData(file.data, area) : -1;
}

int FaceConfig::loadTabConfigData(const QByteArray& bytes, CfgArea area) {
    std::optional<QString> text = Fun::decodeUtf8(bytes);
    if (!text)
        return -1;
    // Editors on some systems start UTF-8 files with a byte-order mark; it
    // would otherwise hide the first key.
    if (text->startsWith(QChar(0xFEFF)))
        text->remove(0, 1);
    return loadTabConfigText(*text, area);
}

// Only keys of the given area are taken; the count includes values equal to what was already
// stored, and a line for another area's key is silently skipped.
int FaceConfig::loadTabConfigText(const QString& text, CfgArea area) {
    int stored = 0;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        QString key, value;
        if (!splitKeyValue(raw.trimmed(), &key, &value))
            continue;
        // Integer parsing is tried first; a text key with a numeric-looking value still ends in
        // setToStrCfgValue because no integer section of the area holds it.
        if (setToIntCfgStrValue(area, key, value) || setToStrCfgValue(area, key, value))
            ++stored;
    }
    return stored;
}

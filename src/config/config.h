#pragma once
#include "config/config_str.h"

#include <QString>
#include <QTextStream>
#include <optional>
#include <utility>
#include <vector>

// The tool's single store of persistent settings. Keys are fixed: the store
// never creates a key that is not in its tables. Held in memory for the whole
// run; written to the settings file only when the main window closes.
class FaceConfig {
public:
    using IntSection = std::vector<std::pair<QString, int>>;
    using StrSection = std::vector<std::pair<QString, QString>>;

    // file_name: the settings file, relative to the working directory.
    explicit FaceConfig(const QString& file_name = defaultFileName());

    static QString defaultFileName();
    QString fileName() const { return file_name; }

    std::optional<int> getIntCfg(const QString& key) const;
    std::optional<QString> getStrCfg(const QString& key) const;
    // Convenience for callers whose key is known to exist.
    int intCfg(const QString& key) const { return getIntCfg(key).value_or(0); }
    QString strCfg(const QString& key) const { return getStrCfg(key).value_or(QString()); }

    bool setIntCfgValue(const QString& key, int value);
    bool setIntCfgValue(const QString& key, bool value) { return setIntCfgValue(key, value ? 1 : 0); }
    bool setIntCfgValue(const QString& key, const char*) = delete;
    bool setIntCfgStrValue(const QString& key, const QString& text);
    // Text setters refuse a value holding a control character (line feed,
    // carriage return, ...): the file keeps one line per key.
    bool setStrCfgValue(const QString& key, const QString& value);

    bool setToIntCfgValue(CfgArea area, const QString& key, int value);
    bool setToIntCfgValue(CfgArea area, const QString& key, bool value) {
        return setToIntCfgValue(area, key, value ? 1 : 0);
    }
    bool setToIntCfgStrValue(CfgArea area, const QString& key, const QString& text);
    bool setToStrCfgValue(CfgArea area, const QString& key, const QString& value);

    bool setToRfTestIntCfgValue(const QString& k, int v) { return setToIntCfgValue(CfgArea::RfTest, k, v); }
    bool setToRfSingIntCfgValue(const QString& k, int v) { return setToIntCfgValue(CfgArea::RfSing, k, v); }
    bool setToPinoutIntCfgValue(const QString& k, int v) { return setToIntCfgValue(CfgArea::Pinout, k, v); }
    bool setToDfuIntCfgValue(const QString& k, int v) { return setToIntCfgValue(CfgArea::Dfu, k, v); }
    bool setToRfTestIntCfgStrValue(const QString& k, const QString& v) {
        return setToIntCfgStrValue(CfgArea::RfTest, k, v);
    }
    bool setToRfSingIntCfgStrValue(const QString& k, const QString& v) {
        return setToIntCfgStrValue(CfgArea::RfSing, k, v);
    }
    bool setToPinoutIntCfgStrValue(const QString& k, const QString& v) {
        return setToIntCfgStrValue(CfgArea::Pinout, k, v);
    }
    bool setToDfuIntCfgStrValue(const QString& k, const QString& v) {
        return setToIntCfgStrValue(CfgArea::Dfu, k, v);
    }
    bool setToRfTestStrCfgStrValue(const QString& k, const QString& v) {
        return setToStrCfgValue(CfgArea::RfTest, k, v);
    }
    bool setToRfSingStrCfgStrValue(const QString& k, const QString& v) {
        return setToStrCfgValue(CfgArea::RfSing, k, v);
    }
    bool setToPinoutStrCfgStrValue(const QString& k, const QString& v) {
        return setToStrCfgValue(CfgArea::Pinout, k, v);
    }
    bool setToDfuStrCfgStrValue(const QString& k, const QString& v) {
        return setToStrCfgValue(CfgArea::Dfu, k, v);
    }

    // Reads the settings file if it exists; an unreadable or garbled file
    // leaves the defaults.
    void loadConfig();
    // The same for the bytes of a settings file already read.
    void loadConfigData(const QByteArray& bytes);
    // Writes the settings file atomically (temporary file renamed over the old
    // one), so a failed save keeps the previous file. A settings file that
    // is (or links to) a device, pipe or folder is left alone. Returns false
    // on failure and says why on the console.
    bool saveConfg() const;

    void saveIntConfigToFile(QTextStream& out, CfgArea area, bool encode = true) const;
    void saveStrConfigToFile(QTextStream& out, CfgArea area, bool encode = true) const;
    void saveRfFaceIntConfigToFile(QTextStream& o, bool e = true) const {
        saveIntConfigToFile(o, CfgArea::RfTest, e);
    }
    void saveRfSingFaceIntConfigToFile(QTextStream& o, bool e = true) const {
        saveIntConfigToFile(o, CfgArea::RfSing, e);
    }
    void savePinoutFaceIntConfigToFile(QTextStream& o, bool e = true) const {
        saveIntConfigToFile(o, CfgArea::Pinout, e);
    }
    void saveDfuFaceIntConfigToFile(QTextStream& o, bool e = true) const {
        saveIntConfigToFile(o, CfgArea::Dfu, e);
    }
    void saveRfFaceStrConfigToFile(QTextStream& o, bool e = true) const {
        saveStrConfigToFile(o, CfgArea::RfTest, e);
    }
    void saveRfSingFaceStrConfigToFile(QTextStream& o, bool e = true) const {
        saveStrConfigToFile(o, CfgArea::RfSing, e);
    }
    void savePinoutFaceStrConfigToFile(QTextStream& o, bool e = true) const {
        saveStrConfigToFile(o, CfgArea::Pinout, e);
    }
    void saveDfuFaceStrConfigToFile(QTextStream& o, bool e = true) const {
        saveStrConfigToFile(o, CfgArea::Dfu, e);
    }

    // Reads a per-tab configuration file (lines key=value, no check
    // character) into the given area. Returns the number of values stored,
    // or -1 when the file is not a regular file of at most 1 MiB or not
    // strict UTF-8 (nothing is stored then). A leading byte-order mark is
    // skipped.
    int loadTabConfigFile(const QString& path, CfgArea area);
    // The same for the bytes of a file already read (-1 unless UTF-8), and
    // for text already decoded.
    int loadTabConfigData(const QByteArray& bytes, CfgArea area);
    int loadTabConfigText(const QString& text, CfgArea area);

    static QString calcStrKey(const QString& text, int tail = 0);
    static QString encode(const QString& text);
    static bool decode(const QString& line);
    // Decimal integer with an optional sign; blanks around it allowed.
    static std::optional<int> parseInt(const QString& text);

    const IntSection& intSection(CfgArea area) const { return int_sections[static_cast<int>(area)]; }
    const StrSection& strSection(CfgArea area) const { return str_sections[static_cast<int>(area)]; }

private:
    static void writeLine(QTextStream& out, const QString& body, bool encode);

    QString file_name;
    IntSection int_sections[kCfgAreaCount];
    StrSection str_sections[kCfgAreaCount];
};

#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// Result of getStrData: accepted flag and value (0 when refused).
struct StrData {
    bool ok = false;
    int value = 0;
};

// Result of unpackZip: ok and the path of the program found in the archive.
struct UnpackResult {
    bool ok = false;
    QString exe_path;
};

// Result of readRegularFile: ok only for a regular file of at most the
// limit that was read whole.
struct FileReadResult {
    bool ok = false;
    QByteArray data;
    QString error; // for the console; callers show their own "cannot open" text
};

// Size limits for readRegularFile, by kind of file.
constexpr qint64 kSettingsFileLimit = 1 << 20;       // settings and per-tab files
constexpr qint64 kPinLibraryFileLimit = 16 << 20;    // pin libraries
constexpr qint64 kFirmwareImageFileLimit = 64 << 20; // firmware images

// Common utilities without a user interface. Everything here may be called
// from any thread. The dialog helpers live in FunUi (GUI library).
class Fun {
public:
    virtual ~Fun() = default;

    static QString getNowTimeStr(); // "%Y-%m-%d %H:%M:%S.%f"
    static QString getLocalTime();  // "%Y-%m-%d %H:%M:%S"
    // Each value as at least two upper-case hex digits, separated by blanks.
    static QString getHexStr(const QByteArray& bytes);
    static QString getHexStr(const QVector<int>& values);
    static StrData getStrData(const QString& text, qint64 min = 0, qint64 max = 65535, int max_len = 4,
                              bool hex = true);
    // Strict UTF-8 (no overlong forms, surrogates or values above U+10FFFF,
    // nothing cut off at the end); nullopt otherwise. A byte-order mark is
    // kept as a character.
    static std::optional<QString> decodeUtf8(const QByteArray& bytes);

    // The path resolved against the folder of the delivered resources.
    static QString getRealPath(const QString& relative);
    // 0 development run (the executable sits in a build tree), 2 one-folder
    // installation (marker file beside the executable), 1 anything else (a
    // single-file program).
    static int checkSelfMode();

    static void runSystemCmdNoViewShell(const QString& program, const QStringList& args = {});
    static void explorerViewFile(const QString& path);
    // False when the file is missing or no opener could be started.
    static bool openRun(const QString& path, bool jump = false);
    static void killTask(const QString& name_or_path);
    static QStringList getWindowsRunProgram(const QString& prefix = QString());
    static void killNameTask(const QString& name_or_path);

    static void delayMs(int ms);
    static void delayMsNoSleep(double ms);

    // Reads a regular file of at most max_bytes. Named pipes, devices,
    // sockets and folders are refused without being opened for reading (a
    // pipe or a tty would block), as is a file that grows past the limit.
    static FileReadResult readRegularFile(const QString& path, qint64 max_bytes);

    // Extracts every regular member below out_dir (default: the archive's
    // folder). Never writes through a link: a link already in the output
    // folder, at a member's place or on its way, fails the unpacking, as
    // does anything but a file (or folder) standing where one goes.
    static UnpackResult unpackZip(const QString& archive, const QString& out_dir = QString());
    // A ZIP member name made safe to extract: no drive prefix, no empty, "."
    // or ".." components, forbidden characters replaced by "_". Empty when
    // nothing is left.
    static QString safeMemberName(const QString& name);
};

#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The standalone download package: the downloader program followed by its
// payload. Little-endian throughout:
//
//   downloader   E   the downloader program file, byte for byte
//   title      128   the title in GB2312, zero-filled
//   image        S   the image file, every byte scrambled (DfuProgram::encodeDatas)
//   settings     C   the settings block below, scrambled the same way
//   image size   4   S scrambled by DfuProgram::encodeSize
//   settings sz  4   C scrambled the same way
//   checksum     4   ones' complement of the byte sum of everything before it
//
// Settings block: vid (4), pid (4), language (1: 0 Chinese, 1 English),
// device buffer size (2), minimal interval in ms (2), path filter as UTF-8.
// The tool writes packages and the downloader reads its own; both use this
// one implementation.

struct DfuPackageSettings {
    quint32 usb_vid = 0;
    quint32 usb_pid = 0;
    int language = 0;
    int device_buff_size = 256;
    int trans_wait = 0;
    QString usb_filter;
};

// Everything a package is made of, copied before the work starts, so that
// the writer never looks at widgets or at the live image.
struct DfuPackageInputs {
    QString title;
    QByteArray image; // the whole image file, unscrambled
    DfuPackageSettings settings;
};

struct DfuPackageContents {
    bool ok = false;
    QString error; // why it is not a package (English, for logs and the console)
    qint64 downloader_size = 0;
    QString title;
    QByteArray image; // unscrambled; not yet checked as an image
    DfuPackageSettings settings;
};

namespace DfuPackage {

constexpr int TITLE_SIZE = 128;
constexpr int SETTINGS_MIN_SIZE = 13;
constexpr int TAIL_SIZE = 12; // two sizes and the checksum

// The title field: strict GB2312 (Qt's "GB2312" codec is GBK and takes more),
// cut to 128 bytes at a character boundary and zero-filled. False when a
// character is not in GB2312.
bool encodeTitle(const QString& title, QByteArray* field);
QString decodeTitle(const QByteArray& field);
// One character (code point) in GB2312: its bytes, or empty.
QByteArray gb2312Char(uint code_point);

QByteArray getCfgEncodeBytes(const DfuPackageSettings& settings);
bool parseCfgBytes(const QByteArray& block, DfuPackageSettings* settings);
// ~(sum of unsigned bytes) mod 2^32, continuing from an earlier sum.
quint32 byteSum(const QByteArray& datas, quint32 sum = 0);
quint32 byteSum(const char* datas, qint64 size, quint32 sum = 0);
quint32 calcCheckSumCrc(const QByteArray& datas);
// Scrambles size bytes into out (DfuProgram::encodeDatas) and adds the
// scrambled bytes to sum, in one pass.
quint32 scrambleSum(const char* datas, qint64 size, char* out, quint32 sum = 0);
// The way back: unscrambles size bytes into out and adds the scrambled
// (input) bytes to sum. out may lie before datas in the same buffer.
quint32 unscrambleSum(const char* datas, qint64 size, char* out, quint32 sum = 0);

// The payload appended to the downloader; empty with false when the title
// is not GB2312. The checksum covers the downloader too, so it is computed
// from downloader_sum, the byte sum of the downloader file.
bool buildPayload(const DfuPackageInputs& in, quint32 downloader_sum, QByteArray* payload);

// Writes downloader + payload to output_path through a temporary file in the
// same folder renamed into place, with the downloader's permissions (so it
// stays executable). Refuses an output that is the downloader itself or one
// of the `protected_paths` (by any path or link to it), and one that is
// not a regular file. False on any failure, with the reason in `why`; no
// file is left then.
bool outputDfuExe(const QString& dfu_exe_path, const QString& output_path, const DfuPackageInputs& in,
                  const QStringList& protected_paths = {}, QString* why = nullptr);

// Reads a package back: checksum, bounds, sizes and settings. The image is
// unscrambled inside file's buffer and handed on as contents.image: a caller
// that moves its bytes in saves a copy of the image; one that keeps them
// sharing gets them back untouched.
DfuPackageContents parsePackage(QByteArray file);

} // namespace DfuPackage

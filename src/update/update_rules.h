#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

// What the update server answered to the version query.
struct ServerVersion {
    bool reached = false;
    // When not reached: why (an HttpFetch::Failure value), the HTTP status
    // and the network layer's own words.
    int failure = 0;
    int http_status = 0;
    QString error;
    qint64 version = -1; // -1 when the reply held no usable version line
    QString url;         // empty when the reply held no address
};

// Pure rules of the update: reply parsing, names, progress figures. No I/O.
namespace update_rules {

// Limits that keep a hostile or broken server from tying the tool up.
constexpr qint64 kReplyLimit = 64 * 1024;
constexpr qint64 kSignatureLimit = 1024;
constexpr int kCheckTimeoutMs = 10000;
constexpr int kIdleTimeoutMs = 30000;
constexpr int kMaxRedirects = 5;
constexpr qint64 kChunkSize = 64 * 1024; // one read from the reply; hashed and written at once
constexpr int kProgressIntervalMs = 33;  // at most 30 dialog updates a second

// Walks the reply lines: "version" is looked for first, and a line that
// names it but carries no integer is used up.
ServerVersion parseReply(const QByteArray& body);
// A non-negative decimal integer that fits 64 bits, blanks around allowed.
bool parseVersionNumber(const QString& text, qint64* value);

// https anywhere; http only to this machine, where the tests run.
bool isAllowedUrl(const QUrl& url);
// A redirect may not leave https nor go where a request may not.
bool isAllowedRedirect(const QUrl& from, const QUrl& to);

// Name for a downloaded file: the last segment of the address's path,
// decoded. Empty when it is empty, ".", "..", holds a separator or a
// control character, or names one of the protected files.
QString downloadFileName(const QString& address, const QStringList& protected_names);

// 0..100; 64-bit so that large files do not overflow current * 100.
int progressPercent(qint64 maximum, qint64 current);
// "<total> MB <have downloaded>:<so far> MB " with three decimals.
QString progressText(qint64 total, qint64 so_far, const QString& have_downloaded);

} // namespace update_rules

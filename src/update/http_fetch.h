#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkReply;

// One HTTP(S) GET, run to its end on the calling worker thread (never the
// GUI thread): certificate checks with optional extra CAs, at most five
// redirects, never from https to http, time limits and an abort flag.
class HttpFetch {
public:
    struct Limits {
        int total_ms = 0; // 0: no overall limit
        int idle_ms = 30000;
    };
    // Why a request failed, as far as the user can act on it.
    enum class Failure { None, HostNotFound, Tls, HttpStatus, Timeout, Refused, Other };
    struct Result {
        bool ok = false;
        int status = 0;
        QString error; // for the console
        Failure failure = Failure::Other;
    };
    // Called once when the 200 response's headers are in; returning false
    // ends the request (failure).
    using HeadersFn = std::function<bool(QNetworkReply*)>;
    // Called with each chunk of at most 1 KiB; returning false ends it.
    using DataFn = std::function<bool(const char*, qint64)>;

    // aborted is polled while the request runs; true ends it (failure).
    HttpFetch(const QString& ca_file, std::function<bool()> aborted);
    // Called every 20 ms while a request runs (progress that waits for its
    // turn goes out there).
    void setTick(std::function<void()> fn) { tick = std::move(fn); }
    Result get(const QUrl& url, const Limits& limits, const HeadersFn& on_headers, const DataFn& on_data);
    // A small body whole, up to max_bytes (more is cut off, not an error).
    Result getSmall(const QUrl& url, const Limits& limits, qint64 max_bytes, QByteArray* body);

private:
    Result fetchOnce(const QUrl& url, const Limits& limits, const HeadersFn& on_headers,
                     const DataFn& on_data, QUrl* next);
    QString ca_file;
    std::function<void()> tick;
    std::function<bool()> aborted;
};

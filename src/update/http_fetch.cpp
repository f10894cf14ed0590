/*
 * Performs HTTP(S) GETs synchronously by running a local event loop per request. get walks
 * redirect chains itself, checking every address against update_rules and sharing one overall time
 * budget across hops. fetchOnce issues a single request and streams its body to the caller's
 * callbacks. Each request's poll timer checks the object's abort predicate and tick callback.
 * getSmall builds on get to collect a capped body in memory.
 */
#include "update/http_fetch.h"

#include "update/update_rules.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

HttpFetch::HttpFetch(const QString& ca, std::function<bool()> abort)
    : ca_file(ca), aborted(std::move(abort)) {}

namespace {
QNetworkRequest makeRequest(const QUrl& url, const QString& ca_file) {
    QNetworkRequest req(url);
    // Qt does not follow redirects, so get can vet and count each target.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // An unencoded body, so that content-length is the size written.
    req.setRawHeader("Accept-Encoding", "identity");
    // Bypasses any cache so each call reaches the server.
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        // Extra PEM certificates are added to the default set, not put in its place.
        if (!ca_file.isEmpty())
            conf.addCaCertificates(QSslCertificate::fromPath(ca_file, QSsl::Pem));
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        req.setSslConfiguration(conf);
    }
    return req;
}
using Failure = HttpFetch::Failure;

Failure failureOf(QNetworkReply::NetworkError error, int status) {
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return Failure::HostNotFound;
    case QNetworkReply::SslHandshakeFailedError:
        return Failure::Tls;
    case QNetworkReply::ConnectionRefusedError:
        return Failure::Refused;
    case QNetworkReply::TimeoutError:
        return Failure::Timeout;
    default:
        break;
    }
    // A positive status means the server did answer, so the fault is classed as an HTTP status.
    return status > 0 ? Failure::HttpStatus : Failure::Other;
}
} // namespace

HttpFetch::Result HttpFetch::get(const QUrl& url, const Limits& limits, const HeadersFn& on_headers,
                                 const DataFn& on_data) {
    QElapsedTimer clock;
    clock.start();
    QUrl current = url;
    for (int hop = 0;; ++hop) {
        Result result;
        if (!update_rules::isAllowedUrl(current)) {
            result.error = QStringLiteral("address refused: ") + current.toString();
            return result;
        }
        int left = 0;
        if (limits.total_ms > 0) {
            // Each hop gets what remains of one overall budget; e.g. total_ms 10000 with 4000 ms
            // spent gives the next hop 6000. With total_ms 0, left stays 0, which fetchOnce reads
            // as no overall limit.
            left = limits.total_ms - static_cast<int>(clock.elapsed());
            if (left <= 0) {
                result.error = QStringLiteral("time limit reached");
                result.failure = Failure::Timeout;
                return result;
            }
        }
        QUrl next;
        result = fetchOnce(current, {left, limits.idle_ms}, on_headers, on_data, &next);
        // An empty next means no redirect, so this result, success or failure, is final.
        if (next.isEmpty())
            return result;
        // hop counts the redirects already followed, so the chain may hold at most kMaxRedirects
        // of them.
        if (hop >= update_rules::kMaxRedirects) {
            result.error = QStringLiteral("too many redirects");
            return result;
        }
        if (!update_rules::isAllowedRedirect(current, next)) {
            result.error = QStringLiteral("redirect refused: ") + next.toString();
            return result;
        }
        current = next;
    }
}

// One request without following redirects; a redirect answer gives its
// target in next.
HttpFetch::Result HttpFetch::fetchOnce(const QUrl& url, const Limits& limits, const HeadersFn& on_headers,
                                       const DataFn& on_data, QUrl* next) {
    Result result;
    // A fresh manager is made per request; the reply, declared after it, is deleted through
    // unique_ptr before the manager goes out of scope.
    QNetworkAccessManager nam;
    nam.setStrictTransportSecurityEnabled(false);
    std::unique_ptr<QNetworkReply> reply(nam.get(makeRequest(url, ca_file)));
    // Caps how much Qt buffers unread, so a slow callback holds back reading instead of piling
    // data into memory.
    reply->setReadBufferSize(1 << 20);
    QEventLoop loop;
    QTimer idle, total, poll;
    idle.setSingleShot(true);
    total.setSingleShot(true);
    bool headers_done = false;
    bool redirect = false;
    bool failed = false;
    // The reply is dropped (and so ended) when this returns; aborting it
    // from inside its own signals upsets error replies.
    auto fail = [&](const QString& why, Failure kind = Failure::Other) {
        // Only the first failure is recorded; later timeouts or refusals keep the original reason.
        if (failed)
            return;
        failed = true;
        result.error = why;
        result.failure = kind;
        loop.quit();
    };
    auto checkHeaders = [&]() -> bool {
        // Headers are judged once; later calls only repeat whether the body should be read.
        if (headers_done)
            return !redirect;
        headers_done = true;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (result.status >= 300 && result.status < 400 &&
            reply->hasRawHeader(QByteArrayLiteral("Location"))) {
            redirect = true;
            *next = url.resolved(QUrl::fromEncoded(reply->rawHeader(QByteArrayLiteral("Location"))));
            return false;
        }
        if (result.status != 200) {
            fail(QStringLiteral("status %1").arg(result.status), Failure::HttpStatus);
            return false;
        }
        if (on_headers && !on_headers(reply.get())) {
            fail(QStringLiteral("response refused"));
            return false;
        }
        return true;
    };
    QByteArray buf(int(update_rules::kChunkSize), Qt::Uninitialized);
    auto drain = [&]() {
        // Every call restarts the idle timer, so the idle limit counts from the last data arrival,
        // not from the start.
        idle.start(limits.idle_ms);
        if (failed || !checkHeaders()) {
            if (redirect)
                reply->readAll();
            return;
        }
        while (!failed && reply->bytesAvailable() > 0) {
            const qint64 n = reply->read(buf.data(), buf.size());
            if (n <= 0)
                break;
            // n is the number of valid bytes; buf is reused and may hold leftovers beyond n.
            if (!on_data(buf, n))
                fail(QStringLiteral("body refused"));
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, drain);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&idle, &QTimer::timeout,
                     [&] { fail(QStringLiteral("no data in time"), Failure::Timeout); });
    QObject::connect(&total, &QTimer::timeout,
                     [&] { fail(QStringLiteral("time limit reached"), Failure::Timeout); });
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (aborted && aborted())
            fail(QStringLiteral("aborted"));
        else if (tick)
            tick();
    });
    idle.start(limits.idle_ms);
    if (limits.total_ms > 0)
        total.start(limits.total_ms);
    // Polling every 20 ms lets the abort predicate and tick run while the loop blocks this thread.
    poll.start(20);
    // A reply that finished before exec would never signal finished again, so the loop is skipped.
    if (!reply->isFinished())
        loop.exec();
    if (failed) {
        // Aborting only here, after the loop, keeps the abort outside the reply's own signal
        // handlers.
        if (!reply->isFinished())
            reply->abort();
        return result;
    }
    // A redirect answer may carry a network error code; it is still handed back as a redirect.
    if (reply->error() != QNetworkReply::NoError && !redirect) {
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.error = reply->errorString();
        result.failure = failureOf(reply->error(), result.status);
        return result;
    }
    // A last drain picks up bytes that arrived with finished and, for a body-less reply, runs the
    // header check for the first time.
    drain();
    // A redirect returns with ok false and next set, which get follows.
    if (failed || redirect)
        return result;
    result.ok = true;
    result.failure = Failure::None;
    return result;
}

HttpFetch::Result HttpFetch::getSmall(const QUrl& url, const Limits& limits, qint64 max_bytes,
                                      QByteArray* body) {
    body->clear();
    bool full = false;
    Result r = get(url, limits, {}, [&](const char* data, qint64 n) {
        // room shrinks to 0 as the body fills; e.g. max_bytes 4096 with 4000 held and a 1024-byte
        // chunk appends 96 and reports full.
        const qint64 room = max_bytes - body->size();
        body->append(data, static_cast<int>(qMin(room, n)));
        full = body->size() >= max_bytes;
        // Returning false stops the transfer, which get reports as a failure with the body refused
        // reason.
        return !full;
    });
    // A body cut at the limit is still an answer.
    if (!r.ok && full && r.status == 200) {
        r.ok = true;
        r.error.clear();
    }
    return r;
}

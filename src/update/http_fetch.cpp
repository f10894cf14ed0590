#include "update/http_fetch.h"

#include "update/update_rules.h"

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
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    req.setMaximumRedirectsAllowed(update_rules::kMaxRedirects);
    // An unencoded body, so that content-length is the size written.
    req.setRawHeader("Accept-Encoding", "identity");
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        if (!ca_file.isEmpty())
            conf.addCaCertificates(QSslCertificate::fromPath(ca_file, QSsl::Pem));
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        req.setSslConfiguration(conf);
    }
    return req;
}
} // namespace

HttpFetch::Result HttpFetch::get(const QUrl& url, const Limits& limits, const HeadersFn& on_headers,
                                 const DataFn& on_data) {
    Result result;
    if (!update_rules::isAllowedUrl(url)) {
        result.error = QStringLiteral("address refused: ") + url.toString();
        return result;
    }
    QNetworkAccessManager nam;
    nam.setStrictTransportSecurityEnabled(false);
    std::unique_ptr<QNetworkReply> reply(nam.get(makeRequest(url, ca_file)));
    reply->setReadBufferSize(1 << 20);
    QEventLoop loop;
    QTimer idle, total, poll;
    idle.setSingleShot(true);
    total.setSingleShot(true);
    bool headers_done = false;
    bool failed = false;
    QUrl current = url;
    auto fail = [&](const QString& why) {
        if (failed)
            return;
        failed = true;
        result.error = why;
        reply->abort();
        loop.quit();
    };
    auto checkHeaders = [&]() -> bool {
        if (headers_done)
            return true;
        headers_done = true;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (result.status != 200) {
            fail(QStringLiteral("status %1").arg(result.status));
            return false;
        }
        if (on_headers && !on_headers(reply.get())) {
            fail(QStringLiteral("response refused"));
            return false;
        }
        return true;
    };
    auto drain = [&]() {
        idle.start(limits.idle_ms);
        if (failed || !checkHeaders())
            return;
        char buf[update_rules::kChunkSize];
        while (!failed && reply->bytesAvailable() > 0) {
            const qint64 n = reply->read(buf, sizeof buf);
            if (n <= 0)
                break;
            if (!on_data(buf, n))
                fail(QStringLiteral("body refused"));
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::redirected, [&](const QUrl& to) {
        if (!update_rules::isAllowedRedirect(current, to)) {
            fail(QStringLiteral("redirect refused: ") + to.toString());
            return;
        }
        current = to;
        Q_EMIT reply->redirectAllowed();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, drain);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&idle, &QTimer::timeout, [&] { fail(QStringLiteral("no data in time")); });
    QObject::connect(&total, &QTimer::timeout, [&] { fail(QStringLiteral("time limit reached")); });
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (aborted && aborted())
            fail(QStringLiteral("aborted"));
    });
    idle.start(limits.idle_ms);
    if (limits.total_ms > 0)
        total.start(limits.total_ms);
    poll.start(20);
    if (!reply->isFinished())
        loop.exec();
    if (failed)
        return result;
    if (reply->error() != QNetworkReply::NoError) {
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.error = reply->errorString();
        return result;
    }
    drain();
    if (failed)
        return result;
    result.ok = true;
    return result;
}

HttpFetch::Result HttpFetch::getSmall(const QUrl& url, const Limits& limits, qint64 max_bytes,
                                      QByteArray* body) {
    body->clear();
    bool full = false;
    Result r = get(url, limits, {}, [&](const char* data, qint64 n) {
        const qint64 room = max_bytes - body->size();
        body->append(data, static_cast<int>(qMin(room, n)));
        full = body->size() >= max_bytes;
        return !full;
    });
    // A body cut at the limit is still an answer.
    if (!r.ok && full && r.status == 200) {
        r.ok = true;
        r.error.clear();
    }
    return r;
}

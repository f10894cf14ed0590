/*
 * Runs VersionUpdate end to end against a local UpdateServer that serves a folder of files and a
 * settable version reply. It covers the version check, the start-up check with its callback,
 * signed downloads with limits, redirects, cancellation, destruction, https with a given CA file,
 * unpacking an archive, and the whole flow from download to starting the new program. One server,
 * one release key and the served and working folders are made once in initTestCase, which also
 * makes the working folder current. Each VersionUpdate is built through settingsFor, so it talks
 * to the test server and trusts the test key.
 */
#include "update/version_update.h"
#include "update_fixture.h"

#include "test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {
// 300000 bytes, so a download arrives in many chunks and exceeds the 1000-byte limit of one row.
const QByteArray kBody(300000, 'b');

// Hidden entries are included, so a leftover dot-file still counts when a test demands an empty
// folder.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}
} // namespace

class TestVersionUpdate : public QObject {
    Q_OBJECT
private:
    QTemporaryDir tmp;
    QString served; // the server's folder
    QString work;   // the working folder (the tool's)
    ReleaseKey key;
    // Held by pointer so it is made only after the folders exist in initTestCase and can be
    // stopped in cleanupTestCase.
    std::unique_ptr<UpdateServer> http;

    // Points the settings at the given server and trusts the key that signs the served files.
    UpdateSettings settingsFor(const UpdateServer& server) const {
        UpdateSettings s;
        s.server = server.base();
        s.public_key = key.public_b64;
        return s;
    }
    // A file in the served folder, signed unless told otherwise.
    void serve(const QString& name, const QByteArray& data, bool sign = true) {
        QVERIFY(writeFile(served + QLatin1Char('/') + name, data));
        // Any earlier signature is removed first, so an unsigned file really has no .sig beside
        // it.
        QFile::remove(served + QLatin1Char('/') + name + QStringLiteral(".sig"));
        if (sign)
            QVERIFY(key.sign(served + QLatin1Char('/') + name));
    }

private Q_SLOTS:
    void initTestCase() {
        served = tmp.path() + QStringLiteral("/served");
        work = tmp.path() + QStringLiteral("/out/work");
        QVERIFY(QDir().mkpath(served));
        QVERIFY(QDir().mkpath(work));
        QVERIFY(key.make(tmp.path()));
        http = std::make_unique<UpdateServer>(served);
        QVERIFY(http->ok());
        // With the working folder current, output that goes to the working folder or to its parent
        // lands inside tmp.
        QDir::setCurrent(work);
    }
    void cleanupTestCase() { http.reset(); }
    // Runs before each test; removing the hang and redirect files keeps one test's server
    // behaviour from carrying over to the next.
    void init() {
        QFile::remove(served + QStringLiteral("/hang.txt"));
        QFile::remove(served + QStringLiteral("/redirect.txt"));
    }

    void check_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("reached");
        QTest::addColumn<qint64>("version");
        QTest::addColumn<QString>("url");
        QTest::newRow("newer") << QByteArray("version=17001\r\nfileurl=https://h/a.zip\r\n") << 200 << true
                               << qint64(17001) << QStringLiteral("https://h/a.zip");
        QTest::newRow("no version") << QByteArray("fileurl=https://h/a.zip") << 200 << true << qint64(-1)
                                    << QStringLiteral("https://h/a.zip");
        QTest::newRow("empty") << QByteArray() << 200 << true << qint64(-1) << QString();
        // 70000 bytes of 0xff: the reply is reached but yields neither a version nor a URL.
        QTest::newRow("binary") << QByteArray(70000, '\xff') << 200 << true << qint64(-1) << QString();
        // Statuses other than success are not reached even when the body holds a version; so is
        // 204 with an empty body.
        QTest::newRow("not found") << QByteArray("version=17001") << 404 << false << qint64(-1) << QString();
        QTest::newRow("server error")
            << QByteArray("version=17001") << 500 << false << qint64(-1) << QString();
        QTest::newRow("no content") << QByteArray() << 204 << false << qint64(-1) << QString();
    }
    void check() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        http->setReply(body, status);
        VersionUpdate vu(settingsFor(*http));
        const ServerVersion r = vu.getServerVersion();
        // QTEST compares each value with the data column of the same name.
        QTEST(r.reached, "reached");
        QTEST(r.version, "version");
        QTEST(r.url, "url");
    }

    void checkRedirects() {
        http->setReply("version=18000\nfileurl=x\n");
        VersionUpdate vu(settingsFor(*http));
        // A redirect to /loop must not be followed to a reply, so the check is not reached.
        QVERIFY(writeFile(served + QStringLiteral("/redirect.txt"), "/loop"));
        QVERIFY(!vu.getServerVersion().reached);
        // A redirect to a remote plain http address is refused, since http is allowed only to
        // loopback.
        QVERIFY(writeFile(served + QStringLiteral("/redirect.txt"), "http://192.0.2.1/software/version.php"));
        QVERIFY(!vu.getServerVersion().reached);
    }

    void checkEndsWhenServerNeverAnswers() {
        QVERIFY(writeFile(served + QStringLiteral("/hang.txt"), "1"));
        VersionUpdate vu(settingsFor(*http));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!vu.getServerVersion().reached);
        // The elapsed time is printed on failure; the check must give up on a silent server within
        // 12 s.
        QVERIFY2(timer.elapsed() < 12000, qPrintable(QString::number(timer.elapsed())));
    }

    void startUpCheck_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("offered");
        QTest::newRow("newer") << QByteArray("version=17001\nfileurl=https://h/a.zip")
                               << "LMQ472xToolBox_V0.0.017.001";
        // Offering the version the tool already has, or no version at all, must give an empty
        // name.
        QTest::newRow("same") << QByteArray("version=17000\nfileurl=https://h/a.zip") << "";
        QTest::newRow("none") << QByteArray("fileurl=https://h/a.zip") << "";
    }
    void startUpCheck() {
        QFETCH(QByteArray, body);
        QFETCH(QString, offered);
        http->setReply(body);
        // got outlives the inner scope, so the callback, which holds it by reference, never writes
        // to a dead variable while vu exists.
        QString got;
        {
            VersionUpdate vu(settingsFor(*http));
            QVERIFY(vu.startUpdateCheck([&](const QString& name) { got = name; }));
            QTRY_COMPARE_WITH_TIMEOUT(got, offered, 5000);
            // For an empty offer, waits 300 ms more so that a late call carrying a name would
            // still be caught by the compare below.
            QTest::qWait(offered.isEmpty() ? 300 : 0);
            QCOMPARE(got, offered);
            if (!offered.isEmpty()) {
                // A found update also leaves its name and URL in the object for the download that
                // follows.
                QTRY_COMPARE(vu.update_name, offered); // the suffix is empty here
                QCOMPARE(vu.update_url, QStringLiteral("https://h/a.zip"));
            }
        }
    }

    void download_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("how"); // 0 signed, 1 unsigned, 2 foreign key, 3 tampered after signing
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("ok");
        // 512 MiB, the same as the default download limit.
        const qint64 big = qint64(512) << 20;
        QTest::newRow("signed") << "/files/rel.zip" << 0 << big << true;
        QTest::newRow("gzip asked away") << "/gzip/rel.zip" << 0 << big << true;
        // Three redirects are followed and six are not, so the limit lies between them.
        QTest::newRow("three redirects") << "/redirect/3/files/rel.zip" << 0 << big << true;
        QTest::newRow("six redirects") << "/redirect/6/files/rel.zip" << 0 << big << false;
        QTest::newRow("loop") << "/loop" << 0 << big << false;
        // The tag names say what the route does: no declared length, a body shorter than declared,
        // or a declared length larger than the body; each is refused.
        QTest::newRow("no length") << "/nolength/rel.zip" << 0 << big << false;
        QTest::newRow("short body") << "/short/rel.zip" << 0 << big << false;
        QTest::newRow("wrong length") << "/biglength/rel.zip" << 0 << big << false;
        QTest::newRow("unsigned") << "/files/rel.zip" << 1 << big << false;
        QTest::newRow("foreign signature") << "/files/rel.zip" << 2 << big << false;
        QTest::newRow("tampered") << "/files/rel.zip" << 3 << big << false;
        QTest::newRow("over the limit") << "/files/rel.zip" << 0 << qint64(1000) << false;
        QTest::newRow("not found") << "/files/none.zip" << 0 << big << false;
        // Encoded slashes leave no usable file name, so nothing is saved.
        QTest::newRow("hostile name") << "/files/..%2F..%2F" << 0 << big << false;
        // The file is served and signed, so only the reserved-name rule can refuse it.
        QTest::newRow("settings file name") << "/files/LMQ472xToolBox_config.temp" << 0 << big << false;
    }
    void download() {
        QFETCH(QString, route);
        QFETCH(int, how);
        QFETCH(qint64, limit);
        QFETCH(bool, ok);
        serve(QStringLiteral("rel.zip"), kBody, how != 1);
        // The settings file is served signed, so the row using its name fails only on its name.
        serve(QStringLiteral("LMQ472xToolBox_config.temp"), "x");
        if (how == 2) {
            ReleaseKey other;
            QVERIFY(QDir().mkpath(tmp.path() + QStringLiteral("/other")));
            QVERIFY(other.make(tmp.path() + QStringLiteral("/other")));
            // Signing with the other key replaces the .sig made with the test key, so the
            // signature is valid but under the wrong key.
            QVERIFY(other.sign(served + QStringLiteral("/rel.zip")));
        }
        if (how == 3)
            QVERIFY(writeFile(served + QStringLiteral("/rel.zip"), kBody + "!"));
        const QString target = tmp.path() + QStringLiteral("/dl");
        // A fresh target per row, so entries() sees only this row's output.
        QDir(target).removeRecursively();
        QVERIFY(QDir().mkpath(target));
        UpdateSettings s = settingsFor(*http);
        s.max_download = limit;
        VersionUpdate vu(s);
        QVector<QPair<qint64, qint64>> calls;
        const DownloadResult r = vu.downloadUpdateFile(
            http->url(route),
            [&](qint64 t, qint64 n) {
                calls.append({t, n});
            },
            target);
        QCOMPARE(r.ok, ok);
        if (ok) {
            QCOMPARE(r.path, target + QStringLiteral("/rel.zip"));
            QCOMPARE(readFile(r.path), kBody);
            // Only rel.zip is left: no temporary file and no signature beside it.
            QCOMPARE(entries(target), QStringList{QStringLiteral("rel.zip")});
            QVERIFY(vu.isStartable(r.path));
            QVERIFY(!calls.isEmpty());
            // The last progress call reports the full size as both total and received.
            QCOMPARE(calls.last(), qMakePair(qint64(kBody.size()), qint64(kBody.size())));
            // Throttled: 293 chunks of 1 KiB arrive in far less than a second.
            QVERIFY(calls.size() < 40);
        } else {
            // Every failure leaves the target folder empty, with no partial or temporary file; the
            // joined names show what remained.
            QVERIFY2(entries(target).isEmpty(), qPrintable(entries(target).join(',')));
        }
    }

    void downloadRefusedWithMalformedKey() {
        serve(QStringLiteral("rel.zip"), kBody);
        UpdateSettings s = settingsFor(*http);
        // A key that cannot be read refuses the download before anything is written; without a
        // target folder, the check looks in the working folder.
        s.public_key = QStringLiteral("not a key");
        VersionUpdate vu(s);
        QVERIFY(!vu.downloadUpdateFile(http->url(QStringLiteral("/files/rel.zip"))).ok);
        QVERIFY(!QFile::exists(work + QStringLiteral("/rel.zip")));
    }

    void cancelRemovesPartialFile() {
        serve(QStringLiteral("rel.zip"), kBody);
        const QString target = tmp.path() + QStringLiteral("/cancel");
        QVERIFY(QDir().mkpath(target));
        VersionUpdate vu(settingsFor(*http));
        qint64 seen = 0;
        std::atomic_bool done{false};
        DownloadResult r;
        // downloadUpdateFile blocks until it ends, so it runs in another thread while the main
        // thread watches progress and cancels.
        std::unique_ptr<QThread> t(QThread::create([&] {
            r = vu.downloadUpdateFile(
                http->url(QStringLiteral("/slow/rel.zip")), [&](qint64, qint64 n) { seen = n; }, target);
            done = true;
        }));
        t->start();
        QTest::qWait(0);
        // Waits up to 250 × 20 ms = 5 s for the first progress report.
        for (int i = 0; i < 250 && seen == 0; ++i)
            QTest::qWait(20);
        // Measured before cancelling: bytes have arrived, yet the final name is still absent.
        const bool half = seen > 0 && !QFile::exists(target + QStringLiteral("/rel.zip"));
        vu.cancelDownload();
        // Cancelling must end the blocked call within 3 s.
        QVERIFY(t->wait(3000));
        QVERIFY(half); // the final name appears only after the checks
        QVERIFY(!r.ok);
        QVERIFY(entries(target).isEmpty());
    }

    void destructionEndsRunningFlows() {
        QVERIFY(writeFile(served + QStringLiteral("/hang.txt"), "1"));
        QElapsedTimer timer;
        timer.start();
        {
            VersionUpdate vu(settingsFor(*http));
            // With an empty callback against a hanging server, the check is still running when vu
            // is destroyed.
            QVERIFY(vu.startUpdateCheck({}));
            QTest::qWait(200);
        }
        // Destruction must end the running check well inside the 12 s the plain check is given.
        QVERIFY(timer.elapsed() < 2000);
    }

    void https() {
        const QString cert = tmp.path() + QStringLiteral("/cert.pem");
        const QString pkey = tmp.path() + QStringLiteral("/key.pem");
        // makeCertificate writes a certificate and its key; the TLS server below serves with them.
        QVERIFY(makeCertificate(cert, pkey));
        UpdateServer tls(served, cert, pkey);
        QVERIFY(tls.ok());
        tls.setReply("version=18000\nfileurl=x\n");
        UpdateSettings s = settingsFor(tls);
        VersionUpdate untrusted(s);
        // Without a CA file the server's certificate is not trusted, so the check fails.
        QVERIFY(!untrusted.getServerVersion().reached);
        // Giving the server's own certificate as the CA file makes it trusted.
        s.ca_file = cert;
        VersionUpdate trusted(s);
        const ServerVersion r = trusted.getServerVersion();
        QVERIFY(r.reached);
        QCOMPARE(r.version, qint64(18000));
        // Never from https down to http.
        serve(QStringLiteral("rel.zip"), kBody);
        // The whole http URL is percent-encoded so it travels as one path segment of the /to/
        // route, which redirects there.
        const QString down =
            QString::fromLatin1(QUrl::toPercentEncoding(http->url(QStringLiteral("/files/rel.zip"))));
        QVERIFY(!trusted.downloadUpdateFile(tls.url(QStringLiteral("/to/") + down), {}, tmp.path()).ok);
        // The same file straight over https succeeds, so the failure above comes from the
        // downgrade alone.
        QVERIFY(trusted.downloadUpdateFile(tls.url(QStringLiteral("/files/rel.zip")), {}, tmp.path()).ok);
    }

    void unpack_data() {
        QTest::addColumn<QVector<ZipMember>>("members");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("program"); // relative to the output folder
        const QByteArray prog("#!/bin/sh\necho new\n");
        // Each member is a name, its data and, where given, its file mode; 0755 makes the program
        // executable.
        QTest::newRow("one folder deep") << QVector<ZipMember>{{"Tool_V2/", "", 0755},
                                                               {"Tool_V2/tool", prog, 0755},
                                                               {"Tool_V2/res/a.txt", "a"}}
                                         << true << "Tool_V2/tool";
        QTest::newRow("top level") << QVector<ZipMember>{{"tool", prog, 0755}} << true << "tool";
        QTest::newRow("two folders deep") << QVector<ZipMember>{{"a/b/tool", prog, 0755}} << false << "";
        QTest::newRow("no program") << QVector<ZipMember>{{"readme.txt", "r"}} << false << "";
    }
    void unpack() {
        QFETCH(QVector<ZipMember>, members);
        QFETCH(bool, ok);
        QFETCH(QString, program);
        const QString out = tmp.path() + QStringLiteral("/out");
        // The list taken before includes the working folder itself, so only entries made by
        // unpacking count as new.
        const QStringList before = entries(out);
        const QString zip = work + QStringLiteral("/rel.zip");
        // The archive sits in the working folder, so unpacking goes one level up, into out.
        QVERIFY(makeZip(zip, members));
        VersionUpdate vu(UpdateSettings{});
        // A development run unpacks into the working folder's parent.
        QCOMPARE(vu.checkFileAndUnZip(zip), ok);
        if (ok) {
            QCOMPARE(vu.update_name, out + QLatin1Char('/') + program);
            QVERIFY(QFileInfo(vu.update_name).isExecutable());
            QVERIFY(vu.isStartable(vu.update_name));
            // A successful unpack deletes the archive.
            QVERIFY(!QFile::exists(zip));
            // The comma expression runs both removals on each new entry: removeRecursively clears
            // a folder and QFile::remove deletes a file.
            for (const QString& e : entries(out))
                if (!before.contains(e))
                    QDir(out + QLatin1Char('/') + e).removeRecursively(),
                        QFile::remove(out + QLatin1Char('/') + e);
        } else {
            // A failed unpack leaves the output folder as it was and keeps the archive, which the
            // test then deletes.
            QCOMPARE(entries(out), before);
            QVERIFY(QFile::exists(zip));
            QFile::remove(zip);
        }
    }

    void notAZip() {
        const QString zip = work + QStringLiteral("/rel.zip");
        // Starts with PK but is no archive; it must be refused, and within a second.
        QVERIFY(writeFile(zip, "PK but not really"));
        VersionUpdate vu(UpdateSettings{});
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!vu.checkFileAndUnZip(zip));
        QVERIFY(timer.elapsed() < 1000);
        // A .bin path that does not exist is refused as well.
        QVERIFY(!vu.checkFileAndUnZip(work + QStringLiteral("/rel.bin")));
    }

    // Update thread to start: the program from the signed archive runs; an
    // unsigned archive leaves nothing unpacked and nothing to start.
    void updateFlow_data() {
        QTest::addColumn<bool>("signed_release");
        QTest::newRow("signed") << true;
        QTest::newRow("unsigned") << false;
    }
    void updateFlow() {
        QFETCH(bool, signed_release);
        const QString out = tmp.path() + QStringLiteral("/out");
        const QString marker = tmp.path() + QStringLiteral("/started.txt");
        QFile::remove(marker);
        // The packed program writes its working folder into the marker, showing both that it ran
        // and where.
        const QByteArray prog = "#!/bin/sh\npwd > '" + marker.toUtf8() + "'\n";
        const QString zip = served + QStringLiteral("/Tool_V9.zip");
        QVERIFY(makeZip(zip, {{"Tool_V9/tool", prog, 0755}}));
        // Removes any old signature so the unsigned row really is unsigned.
        QFile::remove(zip + QStringLiteral(".sig"));
        if (signed_release)
            QVERIFY(key.sign(zip));
        VersionUpdate vu(settingsFor(*http));
        vu.update_url = http->url(QStringLiteral("/files/Tool_V9.zip"));
        vu.update_name = QStringLiteral("LMQ472xToolBox_V0.0.018");
        // result starts opposite to the expected value, so the compare passes only if the callback
        // ran and reported.
        bool result = !signed_release;
        // The compare right after this call relies on the callback having run by the time the call
        // returns.
        vu.versionUpdateThread({}, [&](bool r) { result = r; });
        QCOMPARE(result, signed_release);
        QCOMPARE(QFile::exists(out + QStringLiteral("/Tool_V9/tool")), signed_release);
        // setRunUpdate succeeds only when a program was unpacked, and then starts it.
        QCOMPARE(vu.setRunUpdate(), signed_release);
        if (signed_release) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
            // The started program runs with its own unpacked folder as its working folder.
            QTRY_COMPARE(readFile(marker).trimmed(), (out + QStringLiteral("/Tool_V9")).toUtf8());
            QDir(out + QStringLiteral("/Tool_V9")).removeRecursively();
        }
        // Sets the working folder back so later tests run from it again, whatever the flow
        // changed.
        QDir::setCurrent(work);
    }
};

QTEST_GUILESS_MAIN(TestVersionUpdate)
#include "test_version_update.moc"

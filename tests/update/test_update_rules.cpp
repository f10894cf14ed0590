/*
 * Table-driven tests of the rules behind updating. They cover parsing the server's version reply,
 * the progress percent and text, choosing a file name for a download, which URLs and redirects may
 * be followed, reading the update settings, and checking release signatures. Each rule is called
 * directly with fixed input, so no network or process is involved. Only the signature test touches
 * the disk, making key pairs and a signed file through the ReleaseKey fixture.
 */
#include "update/update_rules.h"
#include "update/update_settings.h"
#include "update/update_signature.h"
#include "update_fixture.h"

#include "config/config.h"
#include "fun/fun.h"
#include "gol.h"
#include "language/languge.h"
#include "res/font.h"
#include "test_util.h"
#include "version/version.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

using namespace update_rules;

class TestUpdateRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows pin parseReply: each line is key=value with blanks and CR trimmed. The first valid
    // version and the first fileurl win. A version that is not a plain non-negative number fitting
    // in 64 bits reads as -1.
    void reply_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("version");
        QTest::addColumn<QString>("url");
        const QString zip = QStringLiteral("https://h/a.zip");
        QTest::newRow("plain") << QByteArray("version=17001\nfileurl=https://h/a.zip\n") << qint64(17001)
                               << zip;
        QTest::newRow("crlf and blanks")
            << QByteArray("version = 17001 \r\nfileurl= https://h/a.zip\r\n") << qint64(17001) << zip;
        QTest::newRow("fileurl first")
            << QByteArray("fileurl=https://h/a.zip\nversion=18000") << qint64(18000) << zip;
        // A fileurl line that holds the word version and comes before the version line yields no
        // URL, while the same line placed after it is kept; the two rows pin this order
        // dependence.
        QTest::newRow("fileurl with version first")
            << QByteArray("fileurl=https://h/version/a.zip\nversion=18000\n") << qint64(18000) << QString();
        QTest::newRow("fileurl with version after")
            << QByteArray("version=18000\nfileurl=https://h/version/a.zip\n") << qint64(18000)
            << QStringLiteral("https://h/version/a.zip");
        QTest::newRow("double equals")
            << QByteArray("version==17001\nfileurl=https://h/a.zip") << qint64(-1) << zip;
        // An invalid first version does not block a later valid one, unlike the two valid versions
        // in the first-wins row.
        QTest::newRow("trailing text")
            << QByteArray("version=17001abc\nversion=18000\nfileurl=https://h/a.zip") << qint64(18000) << zip;
        QTest::newRow("beyond 64 bits")
            << QByteArray("version=99999999999999999999\nfileurl=https://h/a.zip") << qint64(-1) << zip;
        QTest::newRow("negative") << QByteArray("version=-5\nfileurl=https://h/a.zip") << qint64(-1) << zip;
        QTest::newRow("no equals used up")
            << QByteArray("version 17001\nfileurl=https://h/a.zip") << qint64(-1) << zip;
        // A line starting with = gives no version, yet the later fileurl is still read.
        QTest::newRow("equals first char")
            << QByteArray("=version=5\nfileurl=x") << qint64(-1) << QStringLiteral("x");
        QTest::newRow("no fileurl") << QByteArray("version=17001\n") << qint64(17001) << QString();
        QTest::newRow("empty") << QByteArray() << qint64(-1) << QString();
        // The explicit length of 12 keeps the embedded NUL bytes; built from the pointer alone,
        // the array would stop at the first NUL.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01version\x00=\x80", 12) << qint64(-1)
                                << QString();
        // The length 39 counts the NUL and everything after it, so the version line lies behind a
        // NUL inside the body.
        QTest::newRow("NUL before version")
            << QByteArray("x\0version=17001\nfileurl=https://h/a.zip", 39) << qint64(17001) << zip;
        QTest::newRow("first wins") << QByteArray("version=17001\nversion=18000\nfileurl=a\nfileurl=b")
                                    << qint64(17001) << QStringLiteral("a");
        QTest::newRow("url keeps later equals") << QByteArray("version=1\nfileurl=https://h/x?a=b")
                                                << qint64(1) << QStringLiteral("https://h/x?a=b");
    }
    void reply() {
        QFETCH(QByteArray, body);
        QFETCH(qint64, version);
        QFETCH(QString, url);
        const ServerVersion r = parseReply(body);
        // Parsing alone marks the reply as reached in every row, even the empty and binary ones;
        // only the values differ.
        QVERIFY(r.reached);
        QCOMPARE(r.version, version);
        QCOMPARE(r.url, url);
    }

    void percent_data() {
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<int>("percent");
        // Zero maximum and negative current give 0, and values past the maximum cap at 100.
        // Results round down: 2 of 3 is 66.67, so the row expects 66.
        QTest::newRow("zero maximum") << qint64(0) << qint64(5) << 0;
        QTest::newRow("negative current") << qint64(10) << qint64(-1) << 0;
        QTest::newRow("start") << qint64(10) << qint64(0) << 0;
        QTest::newRow("truncated") << qint64(3) << qint64(2) << 66;
        QTest::newRow("done") << qint64(10) << qint64(10) << 100;
        QTest::newRow("over") << qint64(10) << qint64(11) << 100;
        // current * 100 leaves 32 bits above 21 MB.
        QTest::newRow("64 MiB half") << qint64(64) * 1048576 << qint64(32) * 1048576 << 50;
        // Just under half of the largest size is 49 %, not 50.
        QTest::newRow("near 64-bit end") << qint64(INT64_MAX) << qint64(INT64_MAX / 2) << 49;
        // INT64_MAX - 1 is just under the whole, so 99, and INT64_MAX / 10 + 1 is just over a
        // tenth, so 10. The computation must neither overflow nor round up at the very top of the
        // range.
        QTest::newRow("64-bit end, one short") << qint64(INT64_MAX) << qint64(INT64_MAX - 1) << 99;
        QTest::newRow("64-bit end, tenth") << qint64(INT64_MAX) << qint64(INT64_MAX / 10 + 1) << 10;
    }
    void percent() {
        QFETCH(qint64, maximum);
        QFETCH(qint64, current);
        QFETCH(int, percent);
        QCOMPARE(progressPercent(maximum, current), percent);
    }

    void progressTextInEnglish() {
        // progressText takes its label from the language model, so the core is set up and English
        // is chosen. gol.reset afterwards keeps this global state out of other tests.
        gol.initCore(QCoreApplication::instance());
        gol.language->setModel(LGM_EN);
        // The text is total, label, colon and current, each in MB of 1048576 bytes with three
        // decimals, and ends in a space: 3145728 bytes is 3.000 MB.
        QCOMPARE(progressText(3145728, 3145728, gol.language->getStr(UPDATE_HAVE_DLD_STR)),
                 QStringLiteral("3.000 MB Have downloaded:3.000 MB "));
        // 12944671 / 1048576 = 12.3450..., shown as 12.345 MB, while 1048576 is exactly 1.000 MB.
        QCOMPARE(progressText(12944671, 1048576, QStringLiteral("H")),
                 QStringLiteral("12.345 MB H:1.000 MB "));
        gol.reset();
    }

    // Rows pin downloadFileName: it takes the last segment of the decoded path and drops the
    // query. It gives an empty name for an empty, trailing-slash or .. segment, for a backslash or
    // control character, and for a name in the reserved list.
    void fileName_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "https://h/d/new.zip"
                               << "new.zip";
        QTest::newRow("query dropped") << "https://h/get?f=../../x.zip"
                                       << "get";
        QTest::newRow("decoded") << "https://h/a%20b.zip"
                                 << "a b.zip";
        // %2F is decoded before the last segment is taken, so only evil.zip is left and the name
        // carries no slash.
        QTest::newRow("encoded slash") << "https://h/x/..%2F..%2Fevil.zip"
                                       << "evil.zip";
        QTest::newRow("dot dot") << "https://h/a/.."
                                 << "";
        QTest::newRow("encoded dot dot") << "https://h/a/%2E%2E"
                                         << "";
        QTest::newRow("trailing slash") << "https://h/a/"
                                        << "";
        QTest::newRow("backslash") << "https://h/a%5C..%5Cb.zip"
                                   << "";
        QTest::newRow("control") << "https://h/a%0Ab.zip"
                                 << "";
        QTest::newRow("settings file") << "https://h/LMQ472xToolBox_config.temp"
                                       << "";
        QTest::newRow("running program") << "https://h/running_tool"
                                         << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fileName() {
        QFETCH(QString, address);
        QFETCH(QString, name);
        // The second argument lists names the download may not take; here a settings file and the
        // running program.
        QCOMPARE(downloadFileName(
                     address, {QStringLiteral("LMQ472xToolBox_config.temp"), QStringLiteral("running_tool")}),
                 name);
    }

    void urls_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        // https is allowed to any host and port; plain http only to loopback, given as an IPv4 or
        // IPv6 address or as localhost. Other schemes and relative references are refused.
        QTest::newRow("https") << "https://update.example:8383/x" << true;
        QTest::newRow("http remote") << "http://update.example/x" << false;
        QTest::newRow("http loopback") << "http://127.0.0.1:1/x" << true;
        QTest::newRow("http localhost") << "http://localhost/x" << true;
        QTest::newRow("http v6 loopback") << "http://[::1]/x" << true;
        QTest::newRow("ftp") << "ftp://127.0.0.1/x" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("relative") << "a.zip" << false;
    }
    void urls() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(isAllowedUrl(QUrl(url)), allowed);
    }
    // isAllowedRedirect takes the current and the next URL. A step up from http to https is
    // allowed, and a step down from https to http is refused even on loopback. A hop from loopback
    // http to a remote http host is refused as well.
    void redirects() {
        QVERIFY(isAllowedRedirect(QUrl("http://127.0.0.1/a"), QUrl("https://h/b")));
        QVERIFY(!isAllowedRedirect(QUrl("https://127.0.0.1/a"), QUrl("http://127.0.0.1/b")));
        QVERIFY(!isAllowedRedirect(QUrl("http://127.0.0.1/a"), QUrl("http://remote.example/b")));
    }

    void settings() {
        // Default settings, built without parsing anything.
        const UpdateSettings def;
        QCOMPARE(def.versionQueryUrl(),
                 QStringLiteral(
                     "https://update.lumiqor.com:8383/software/version.php?api=1&name=LMQ4720ToolBox&ini=1"));
        // The release key is the build's setting (none in a plain build):
        // no key of unknown origin is built in.
        QCOMPARE(def.public_key, QStringLiteral(LMQ_TEST_RELEASE_KEY));
        // hasKey follows whether the build set a key, so the check holds for both kinds of build.
        QCOMPARE(def.hasKey(), !QStringLiteral(LMQ_TEST_RELEASE_KEY).isEmpty());
        // The override file beside the program names a key for tests and
        // private servers.
        const QByteArray key_b64 = QByteArray(32, '\x5a').toBase64();
        const UpdateSettings keyed = UpdateSettings::parse("UPDATE_PUBLIC_KEY=" + key_b64 + "\n", QString());
        QVERIFY(keyed.hasKey());
        QCOMPARE(keyed.publicKeyBytes(), QByteArray(32, '\x5a'));
        QCOMPARE(def.max_download, qint64(512) << 20);
        // The tool's own record of the server is the same https address.
        QCOMPARE(Version().update_http_url, def.versionQueryUrl());
        // Comment lines and unknown keys are ignored, blanks around = and a CR are trimmed, and
        // the server base gets the fixed query path appended.
        const UpdateSettings s = UpdateSettings::parse("# comment\nUPDATE_SERVER = http://127.0.0.1:9/\n"
                                                       "UPDATE_PUBLIC_KEY=AAAA\nUPDATE_CA_FILE=ca.pem\r\n"
                                                       "UPDATE_MAX_DOWNLOAD=-4\nOTHER=1\n",
                                                       QStringLiteral("/opt/tool"));
        QCOMPARE(s.versionQueryUrl(),
                 QStringLiteral("http://127.0.0.1:9/software/version.php?api=1&name=LMQ4720ToolBox&ini=1"));
        // AAAA decodes to 3 bytes, not 32, so no key bytes come back and hasKey is false.
        QVERIFY(s.publicKeyBytes().isEmpty());
        QVERIFY(!s.hasKey());
        // A relative CA file name is resolved against the folder passed as the second argument to
        // parse.
        QCOMPARE(s.ca_file, QStringLiteral("/opt/tool/ca.pem"));
        // A negative download limit is ignored and the default of 512 MiB is kept.
        QCOMPARE(s.max_download, def.max_download);
    }

    void signature() {
        QTemporaryDir dir;
        ReleaseKey key, other;
        // Two independent key pairs in separate folders, so making the second does not overwrite
        // the first one's files.
        QVERIFY(key.make(dir.path()));
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/o")));
        QVERIFY(other.make(dir.path() + QStringLiteral("/o")));
        const QString file = dir.path() + QStringLiteral("/release.zip");
        QVERIFY(writeFile(file, QByteArray(5000, 'r')));
        // sign writes the signature beside the file with a .sig suffix; it is read back just
        // below.
        QVERIFY(key.sign(file));
        const QByteArray sig = readFile(file + QStringLiteral(".sig"));
        // verifyDigest takes the SHA-256 digest of the file, not its content, together with the
        // signature and the raw key bytes.
        const QByteArray digest = QCryptographicHash::hash(readFile(file), QCryptographicHash::Sha256);
        UpdateSettings s;
        s.public_key = key.public_b64;
        QVERIFY(update_signature::verifyDigest(digest, sig, s.publicKeyBytes()));
        s.public_key = other.public_b64;
        QVERIFY(!update_signature::verifyDigest(digest, sig, s.publicKeyBytes()));
        s.public_key = key.public_b64;
        QByteArray tampered = digest;
        // Flipping the lowest bit of the first digest byte must be enough to fail verification.
        tampered[0] = static_cast<char>(tampered[0] ^ 1);
        QVERIFY(!update_signature::verifyDigest(tampered, sig, s.publicKeyBytes()));
        // A signature cut to 63 bytes is refused.
        QVERIFY(!update_signature::verifyDigest(digest, sig.left(63), s.publicKeyBytes()));
        QVERIFY(!update_signature::verifyDigest(digest, sig, QByteArray(32, '\0')));
        QVERIFY(!update_signature::verifyDigest(digest, sig, QByteArray()));
    }
};

QTEST_GUILESS_MAIN(TestUpdateRules)
#include "test_update_rules.moc"

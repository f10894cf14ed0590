/*
 * Builds a scratch installation around a copy of the program named by E2E_APP, serves a zipped
 * release from a local UpdateServer, and runs that copy offscreen to watch it update itself.
 * initTestCase creates the served folder, a ReleaseKey and the server once; each update row then
 * builds its own folder with the old program, an update settings file naming the server and the
 * public key, and a settings file. It publishes a zip and a version reply, starts the old program
 * and checks the outcome: signed rows expect the new program to start and the old copy to vanish,
 * while unsigned and tampered rows expect a failure message with the old program still running and
 * nothing new started.
 */
#include "platform/platform.h"
#include "update_fixture.h"

#include "test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifndef E2E_APP
#error "E2E_APP must name the copied program"
#endif

// A copy of the tool's window program in a temporary installation updates
// itself from a local server: one-folder and single-file forms, signed and
// unsigned releases.
class TestUpdateE2e : public QObject {
    Q_OBJECT
private:
    // Holds the served folder, the key files and every row's installation for the life of the test
    // object.
    QTemporaryDir tmp;
    QString served;
    // Made once in initTestCase; its public half goes into each update settings file and `sign`
    // writes the `.sig` file beside a zip.
    ReleaseKey key;
    // Reset in cleanupTestCase so the server stops before the temporary folder goes.
    std::unique_ptr<UpdateServer> http;

private Q_SLOTS:
    void initTestCase() {
        served = tmp.path() + QStringLiteral("/served");
        QVERIFY(QDir().mkpath(served));
        QVERIFY(key.make(tmp.path()));
        http = std::make_unique<UpdateServer>(served);
        QVERIFY(http->ok());
    }
    void cleanupTestCase() { http.reset(); }

    void update_data() {
        QTest::addColumn<bool>("one_folder");
        QTest::addColumn<bool>("signed_release");
        QTest::newRow("one folder, signed") << true << true;
        QTest::newRow("single file, signed") << false << true;
        QTest::newRow("one folder, unsigned") << true << false;
        QTest::newRow("single file, tampered") << false << false;
    }
    void update() {
        QFETCH(bool, one_folder);
        QFETCH(bool, signed_release);
        // The data tag with each run of spaces and commas turned into one underscore, so "one
        // folder, signed" becomes "one_folder_signed", giving each row its own folder.
        const QString root =
            tmp.path() + QStringLiteral("/") +
            QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[ ,]+"), "_");
        // One-folder form: the program sits inside a versioned folder together with the install
        // marker; single-file form: the program itself carries the version in its name and sits
        // directly in the row's folder.
        const QString old_dir = one_folder ? root + QStringLiteral("/LMQ472xToolBox_V0.0.017") : root;
        const QString old_program = old_dir + (one_folder ? QStringLiteral("/LMQ472xToolBox")
                                                          : QStringLiteral("/LMQ472xToolBox_V0.0.017"));
        QVERIFY(QDir().mkpath(old_dir));
        QVERIFY(QFile::copy(QStringLiteral(E2E_APP), old_program));
        if (one_folder)
            QVERIFY(writeFile(old_dir + QLatin1Char('/') + QLatin1String(platform::kInstallMarker), ""));
        QVERIFY(writeFile(old_dir + QStringLiteral("/LMQ472xToolBox_update.ini"),
                          "UPDATE_SERVER=" + http->base().toUtf8() +
                              "\nUPDATE_PUBLIC_KEY=" + key.public_b64.toUtf8() + "\n"));
        // Kept to compare against later, to show whether the settings survived or came along.
        const QByteArray settings = "MAIN_FACE_VIEW=3@\n";
        QVERIFY(writeFile(old_dir + QStringLiteral("/LMQ472xToolBox_config.temp"), settings));

        const QString marker = root + QStringLiteral("/started.txt");
        const QString inner = one_folder ? QStringLiteral("LMQ472xToolBox_V0.0.018/") : QString();
        // The released program is a shell script that writes its working folder into the marker,
        // which tells the test where the new version was started.
        const QByteArray prog = "#!/bin/sh\npwd > '" + marker.toUtf8() + "'\n";
        const QString zip_name =
            QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[ ,]+"), "_") +
            QStringLiteral(".zip");
        const QString zip = served + QLatin1Char('/') + zip_name;
        // In one-folder form the entry sits under the new versioned folder; mode 0755 lets the
        // unpacked script run.
        QVERIFY(makeZip(zip, {{inner + QStringLiteral("LMQ472xToolBox_V0.0.018"), prog, 0755}}));
        QVERIFY(key.sign(zip));
        // Unsigned row: the signature file is removed. Tampered row: the zip is rebuilt with
        // different content after signing, so the existing signature no longer matches it.
        if (!signed_release && one_folder)
            QFile::remove(zip + QStringLiteral(".sig"));
        if (!signed_release && !one_folder)
            QVERIFY(makeZip(zip, {{QStringLiteral("LMQ472xToolBox_V0.0.018"), prog + "rm -rf ~\n", 0755}}));
        // The reply names a version and this row's zip under the server's /files/ path.
        http->setReply("version=18000\nfileurl=" + http->url(QStringLiteral("/files/") + zip_name).toUtf8() +
                       "\n");

        // Passed as the program's only argument; the message box texts are read back from this
        // file below.
        const QString boxes = root + QStringLiteral("/boxes.txt");
        QProcess tool;
        tool.setWorkingDirectory(old_dir);
        // Forwarded channels put the program's own output into the test log.
        tool.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the window program run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tool.setProcessEnvironment(env);
        tool.start(old_program, {boxes});
        QVERIFY(tool.waitForStarted());
        // Where the unpacked program is expected: inside the new versioned folder, or directly in
        // the row's folder.
        const QString new_program = (one_folder ? root + QLatin1Char('/') + inner : root + QLatin1Char('/')) +
                                    QStringLiteral("LMQ472xToolBox_V0.0.018");
        if (signed_release) {
            QVERIFY(tool.waitForFinished(20000)); // ends itself after starting the new version
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
            // The marker holds the new program's working folder, which must be the folder it was
            // unpacked into.
            QTRY_COMPARE(readFile(marker).trimmed(), QFileInfo(new_program).absolutePath().toUtf8());
            const QByteArray seen = readFile(boxes);
            QVERIFY2(seen.contains("A new version \"LMQ472xToolBox_V0.0.018\" is found"), seen.constData());
            QVERIFY2(seen.contains("Version update succeeded"), seen.constData());
            QVERIFY(QFileInfo(new_program).isExecutable());
            // The downloaded zip is not left in the row's folder after unpacking.
            QVERIFY(!QFile::exists(root + QLatin1Char('/') + zip_name));
            // The old copy goes once the old process has ended.
            QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(old_program), 5000);
            if (one_folder) {
                QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(old_dir), 5000);
                // The new folder had no settings: the current ones came along.
                QCOMPARE(readFile(QFileInfo(new_program).absolutePath() +
                                  QStringLiteral("/LMQ472xToolBox_config.temp"))
                             .isEmpty(),
                         false);
            } else {
                // In single-file form the settings file stays where it was, unchanged.
                QCOMPARE(readFile(old_dir + QStringLiteral("/LMQ472xToolBox_config.temp")), settings);
            }
        } else {
            // Up to 15 seconds for the failure text; the program then has to be killed because it
            // keeps running.
            QTRY_VERIFY_WITH_TIMEOUT(readFile(boxes).contains("Downloading the new version failed"), 15000);
            QVERIFY(tool.state() == QProcess::Running); // the tool goes on
            tool.kill();
            tool.waitForFinished(3000);
            QVERIFY(!QFile::exists(marker));
            QVERIFY(!QFile::exists(new_program));
            QVERIFY(QFile::exists(old_program));
            QCOMPARE(readFile(old_dir + QStringLiteral("/LMQ472xToolBox_config.temp")), settings);
        }
    }
};

QTEST_GUILESS_MAIN(TestUpdateE2e)
#include "test_update_e2e.moc"

/*
 * Drives the main window's update dialogs in-process against a local UpdateServer and a ReleaseKey
 * created once in initTestCase. openWindow builds a MainDlg with its own VersionUpdate and
 * replaces its message boxes with a runner that records each box into `boxes`, saves a screenshot
 * and answers Yes/No boxes from the `answers` queue; tests then wait on the number of recorded
 * boxes. versionQueries counts version requests in the server's request log, so a test can tell
 * whether the window asked at all. Each test pairs openWindow with closeWindow, whose guiShutdown
 * balances the guiInit, and the working folder is top/work, whose parent receives some downloads.
 */
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "main_face/main_dlg.h"
#include "main_face/update_menu.h"
#include "update/update_progress_dlg.h"
#include "update/version_update.h"
#include "update_fixture.h"

#include "test_util.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// One recorded message box; `icon` holds the QMessageBox icon as an int so it compares with values
// such as int(QMessageBox::Question).
struct Box {
    QString title;
    QString text;
    QString info;
    int icon = 0;
};
} // namespace

// The update dialogs of the main window, the start-up offer and the Help
// menu's check, against a real local server.
class TestUpdateGui : public QObject {
    Q_OBJECT
private:
    QTemporaryDir tmp;
    QString served;
    QString work;
    QString shots;
    ReleaseKey key;
    std::unique_ptr<UpdateServer> http;
    QVector<Box> boxes;
    QList<bool> answers; // Yes/No for the boxes to come; OK boxes take none
    // Running number for screenshot files; never reset, so later tests do not overwrite earlier
    // pictures.
    int shot = 0;

    // with_key false leaves the public key empty, the case noKeyNoCheck relies on. `boxes` is
    // cleared here, so indexes count from this window. The runner shows, grabs and hides each box;
    // a box without a Yes button is answered Ok without using an answer, and any other takes the
    // next answer, or No when the queue is empty.
    std::unique_ptr<MainDlg> openWindow(int language, bool with_key = true) {
        guiInit(qApp);
        gol.language->setModel(language);
        auto dlg = std::make_unique<MainDlg>();
        UpdateSettings s;
        s.server = http->base();
        s.public_key = with_key ? key.public_b64 : QString();
        dlg->version_update = std::make_unique<VersionUpdate>(s);
        boxes.clear();
        dlg->setMessageBoxRunner([this](QMessageBox* box) {
            boxes.append({box->windowTitle(), box->text(), box->informativeText(), int(box->icon())});
            box->show();
            QApplication::processEvents();
            box->grab().save(shots + QStringLiteral("/box_%1.png").arg(++shot));
            box->hide();
            if (!(box->standardButtons() & QMessageBox::Yes))
                return int(QMessageBox::Ok);
            return int(!answers.isEmpty() && answers.takeFirst() ? QMessageBox::Yes : QMessageBox::No);
        });
        dlg->show();
        return dlg;
    }
    // Takes ownership so the window is closed and destroyed before guiShutdown runs.
    void closeWindow(std::unique_ptr<MainDlg> dlg) {
        dlg->close();
        dlg.reset();
        guiShutdown();
    }
    // Each version query adds one line to requests.log, so the difference between two counts is
    // the number of queries sent in between.
    int versionQueries() const {
        return readFile(served + QStringLiteral("/requests.log")).count("/software/version.php");
    }
    // Lets the start-up check pass with an answer that offers nothing.
    void passStartUpCheck(MainDlg* dlg) {
        http->setReply("version=17000\n");
        const int before = versionQueries();
        QTRY_VERIFY(dlg->startupDone());
        // Waiting for the server to log a new query, not just for startupDone, means the start-up
        // request has arrived before the caller changes the reply.
        QTRY_VERIFY_WITH_TIMEOUT(versionQueries() > before, 5000);
    }
    void serveSigned(const QString& name, const QByteArray& data) {
        QVERIFY(writeFile(served + QLatin1Char('/') + name, data));
        QVERIFY(key.sign(served + QLatin1Char('/') + name));
    }

private Q_SLOTS:
    void initTestCase() {
        served = tmp.path() + QStringLiteral("/served");
        work = tmp.path() + QStringLiteral("/top/work");
        // Taken before setCurrent(work), so screenshots land beside the test run and outlive the
        // temporary folder.
        shots = QDir::currentPath() + QStringLiteral("/shots");
        QVERIFY(QDir().mkpath(served));
        QVERIFY(QDir().mkpath(work));
        QVERIFY(QDir().mkpath(shots));
        QVERIFY(key.make(tmp.path()));
        http = std::make_unique<UpdateServer>(served);
        QVERIFY(http->ok());
        // The file manager is reached over D-Bus; a stand-in records the call.
        const QString bin = tmp.path() + QStringLiteral("/bin");
        // The script writes each argument on its own line into shown.txt; prepending its folder to
        // PATH makes it the dbus-send that is found first.
        QVERIFY(writeFile(bin + QStringLiteral("/dbus-send"),
                          "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + tmp.path().toUtf8() + "/shown.txt\"\n"));
        // Owner read and execute is enough for the shell to run it.
        QFile::setPermissions(bin + QStringLiteral("/dbus-send"),
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
        // menuCheck expects its download in `top`, the parent of this folder, and the renamed
        // program in this folder.
        QDir::setCurrent(work);
    }
    void cleanupTestCase() { http.reset(); }

    void progressDialog() {
        guiInit(qApp);
        UpdateProgressDlg dlg;
        QCOMPARE(dlg.objectName(), QStringLiteral("UpdateProgress"));
        QCOMPARE(dlg.minimumSize(), QSize(800, 50));
        QCOMPARE(dlg.maximumSize(), QSize(800, 50));
        QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!dlg.ui.progressBar->isTextVisible());
        // Counts progress_updated emissions to check that only percentage changes are sent.
        QSignalSpy spy(&dlg, &UpdateProgressDlg::progress_updated);
        dlg.showDlg(QStringLiteral("Update to download"));
        QVERIFY(dlg.isModal() || dlg.windowModality() == Qt::ApplicationModal);
        dlg.setProgressView(0, 5); // maximum 0: stays at 0, nothing sent
        // The first argument is the maximum: 1048576 of 3145728 bytes is a third, 33 percent, the
        // first emission.
        dlg.setProgressView(3145728, 1048576);
        dlg.setProgressView(3145728, 1048577); // same percentage: nothing sent
        // The full amount gives 100 percent, the second emission; the 33 percent call before it
        // sent nothing.
        dlg.setProgressView(3145728, 3145728);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(dlg.ui.progressBar->value(), 100);
        int cancelled = 0;
        // Escape and the cancel button both reach the handler, and neither hides the dialog;
        // hiding is left to the caller.
        dlg.setCancelHandler([&] { ++cancelled; });
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QCOMPARE(cancelled, 1);
        QTest::mouseClick(dlg.ui.cancelButton, Qt::LeftButton);
        QCOMPARE(cancelled, 2);
        QVERIFY(dlg.isVisible());
        dlg.hide();
        guiShutdown();
    }

    // Offer at start-up, progress line, and the failure box for a release
    // without a valid signature: nothing unpacked, nothing started.
    void startUpOffer_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("en") << int(LGM_EN);
        QTest::newRow("cn") << int(LGM_CN);
    }
    void startUpOffer() {
        QFETCH(int, language);
        // A 2 MiB archive (2 << 20 bytes) with a 64-byte signature file that is not a valid
        // signature of it.
        QVERIFY(writeFile(served + QStringLiteral("/Tool.zip"), QByteArray(2 << 20, 'z')));
        QVERIFY(writeFile(served + QStringLiteral("/Tool.zip.sig"), QByteArray(64, 's')));
        http->setReply(
            ("version=17001\nfileurl=" + http->url(QStringLiteral("/files/Tool.zip")) + "\n").toUtf8());
        // Yes to the start-up offer, so the download is attempted and its signature check fails.
        answers = {true};
        auto dlg = openWindow(language);
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.isEmpty(), 5000);
        QCOMPARE(boxes[0].title, gol.language->getStr(V_UPDATE_STR));
        QVERIFY(boxes[0].text.contains(QLatin1String("LMQ472xToolBox_V0.0.017.001")));
        QCOMPARE(boxes[0].icon, int(QMessageBox::Question));
        // The second box is the failure message in the chosen language.
        QTRY_VERIFY_WITH_TIMEOUT(boxes.size() == 2, 8000);
        QCOMPARE(boxes[1].text, gol.language->getStr(V_UPDATE_FAIL_STR));
        // No progress dialog remains after the failure, and the archive is kept neither in top nor
        // in the working folder.
        QVERIFY(!dlg->updateFace());
        QVERIFY(!QFile::exists(tmp.path() + QStringLiteral("/top/Tool.zip")));
        QVERIFY(!QFile::exists(work + QStringLiteral("/Tool.zip")));
        closeWindow(std::move(dlg));
    }

    void progressLineWhileDownloading() {
        QVERIFY(writeFile(served + QStringLiteral("/Tool.zip"), QByteArray(3145728, 'z')));
        http->setReply(
            ("version=17001\nfileurl=" + http->url(QStringLiteral("/slow/Tool.zip")) + "\n").toUtf8());
        for (int language : {int(LGM_EN), int(LGM_CN)}) {
            // Re-served and re-signed on each pass, so both languages see the same 3 MiB signed
            // file.
            serveSigned(QStringLiteral("Tool.zip"), QByteArray(3145728, 'z'));
            answers = {true};
            auto dlg = openWindow(language);
            QTRY_VERIFY_WITH_TIMEOUT(dlg->updateFace() && dlg->updateFace()->progressValue() == 50, 8000);
            UpdateProgressDlg* face = dlg->updateFace();
            // 3145728 bytes are 3.000 MB in all, and 1.500 MB of them at 50 percent.
            QTRY_COMPARE(
                face->ui.labelProgress->text(),
                QStringLiteral("3.000 MB %1:1.500 MB ").arg(gol.language->getStr(UPDATE_HAVE_DLD_STR)));
            QCOMPARE(face->ui.labelUpdateMeg->text(), gol.language->getStr(DLD_UPDATE_STR));
            QApplication::processEvents();
            face->grab().save(shots + QStringLiteral("/progress_%1.png").arg(language));
            // Esc ends the download; the partial file goes.
            QTest::keyClick(face, Qt::Key_Escape);
            // Two boxes: the offer, then the one that follows the cancel.
            QTRY_VERIFY_WITH_TIMEOUT(boxes.size() == 2, 5000);
            QVERIFY(!dlg->updateFace());
            QVERIFY(!QFile::exists(work + QStringLiteral("/Tool.zip")));
            // The pattern also catches hidden or renamed partial files that contain the archive's
            // name.
            QVERIFY(
                QDir(work).entryList({QStringLiteral("*Tool.zip*")}, QDir::Files | QDir::Hidden).isEmpty());
            closeWindow(std::move(dlg));
        }
    }

    void menuCheck_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("server_text");
        // server_text is the version the box shows for the server.
        QTest::newRow("same version") << QByteArray("version=17000\n") << "V0.0.017";
        QTest::newRow("newer") << QByteArray("version=18000\n") << "V0.0.018";
        QTest::newRow("no version") << QByteArray("nothing\n") << "V0.0.017";
    }
    // Both versions, the download into the parent folder (a development
    // run), the program renamed into the working folder and shown.
    void menuCheck() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, server_text);
        serveSigned(QStringLiteral("tool"), "#!/bin/sh\n");
        // Set before the window opens; passStartUpCheck replaces it for the start-up check and it
        // is set again before the menu check.
        http->setReply(reply + "fileurl=" + http->url(QStringLiteral("/files/tool")).toUtf8() + "\n");
        QFile::remove(tmp.path() + QStringLiteral("/shown.txt"));
        // Yes to "Do you want to download it?".
        answers = {true};
        auto dlg = openWindow(LGM_EN);
        passStartUpCheck(dlg.get());
        http->setReply(reply + "fileurl=" + http->url(QStringLiteral("/files/tool")).toUtf8() + "\n");
        dlg->dealCheckUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(boxes.size() == 1, 5000);
        QCOMPARE(boxes[0].title, QStringLiteral("Check update"));
        QCOMPARE(boxes[0].text, QStringLiteral("Current version: V0.0.017\nServer Version: ") + server_text);
        QCOMPARE(boxes[0].info, QStringLiteral("Do you want to download it?"));
        // The name the download is renamed to, taken from the version the menu check found.
        const QString name = gol.version->getName(dlg->update_menu->version);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tmp.path() + QStringLiteral("/shown.txt")), 5000);
        QVERIFY(QFile::exists(work + QLatin1Char('/') + name));
        QVERIFY(!QFile::exists(tmp.path() + QStringLiteral("/top/tool")));
        // shown.txt holds the file URL of the renamed program: the window asked the file manager
        // to show it.
        QVERIFY(readFile(tmp.path() + QStringLiteral("/shown.txt"))
                    .contains("file://" + work.toUtf8() + '/' + name.toUtf8()));
        // No box follows the download.
        QCOMPARE(boxes.size(), 1);
        QFile::remove(work + QLatin1Char('/') + name);
        closeWindow(std::move(dlg));
    }

    void menuCheckFailures() {
        auto dlg = openWindow(LGM_EN);
        passStartUpCheck(dlg.get());
        // The same reply served with HTTP status 500.
        http->setReply("version=18000\n", 500);
        dlg->dealCheckUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(boxes.size() == 1, 5000);
        QCOMPARE(boxes[0].text, QStringLiteral("Failed to detect version update!"));
        // The cause beside it: the server's status and what to do.
        QCOMPARE(boxes[0].info,
                 QStringLiteral("The update server answered with HTTP status 500. Try again later."));
        QCOMPARE(boxes[0].icon, int(QMessageBox::Critical));
        // Reached, but the file is unsigned.
        QVERIFY(writeFile(served + QStringLiteral("/plain.zip"), "zip"));
        http->setReply("version=18000\nfileurl=" + http->url(QStringLiteral("/files/plain.zip")).toUtf8());
        // Yes to the download offer; the third box is the download failure, after the status-500
        // box and the offer.
        answers = {true};
        dlg->dealCheckUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(boxes.size() == 3, 5000);
        QCOMPARE(boxes[2].title, QStringLiteral("Download"));
        QCOMPARE(boxes[2].text, QStringLiteral("Downloading the new version failed"));
        closeWindow(std::move(dlg));
    }

    // A build without a release key asks the server nothing, at start-up or
    // from the Help menu, and says why.
    void noKeyNoCheck_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << int(LGM_EN)
                            << "This build has no update key: it cannot check for or accept updates.";
        QTest::newRow("cn") << int(LGM_CN) << QString::fromUtf8(u8"此版本没有更新密钥：无法检查或接受更新。");
    }
    void noKeyNoCheck() {
        QFETCH(int, language);
        QFETCH(QString, text);
        http->setReply("version=18000\nfileurl=" + http->url(QStringLiteral("/files/tool")).toUtf8() + "\n");
        const int before = versionQueries();
        // No public key, so neither the start-up check nor the menu check may query the server.
        auto dlg = openWindow(language, false);
        QTRY_VERIFY(dlg->startupDone());
        dlg->dealCheckUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(boxes.size() == 1, 5000);
        QCOMPARE(boxes[0].title, gol.language->getStr(CHECK_UPDATE_STR));
        QCOMPARE(boxes[0].text, text);
        QCOMPARE(boxes[0].icon, int(QMessageBox::Information));
        // A short wait gives a late request time to reach the log before the count is compared.
        QTest::qWait(300);
        QCOMPARE(versionQueries(), before);
        QCOMPARE(boxes.size(), 1);
        closeWindow(std::move(dlg));
    }

    // A version that is not newer names the current program: the download
    // keeps its own name when that name is a file of the tool, and the
    // message says where it is.
    void menuDownloadNeverReplacesTheTool_data() {
        QTest::addColumn<QString>("stand_in");
        QTest::newRow("the running program") << "program";
        QTest::newRow("a link to the running program") << "link";
        QTest::newRow("a file of the installation") << "installation";
    }
    void menuDownloadNeverReplacesTheTool() {
        QFETCH(QString, stand_in);
        serveSigned(QStringLiteral("tool"), "#!/bin/sh\n");
        const QByteArray reply = "fileurl=" + http->url(QStringLiteral("/files/tool")).toUtf8() + "\n";
        // Yes to the offer; a No waits for any further question.
        answers = {true, false};
        auto dlg = openWindow(LGM_EN);
        passStartUpCheck(dlg.get());
        http->setReply(reply);
        // Where the download would land under the current program's name in the working folder.
        const QString at = work + QLatin1Char('/') + gol.version->getName();
        const QString program = tmp.path() + QStringLiteral("/program");
        QVERIFY(writeFile(program, "running"));
        QFile::remove(at);
        // Three ways `at` counts as a file of the tool: listed itself, a link to a listed program,
        // or any file inside a listed tool folder.
        if (stand_in == QLatin1String("program")) {
            QVERIFY(writeFile(at, "running"));
            dlg->update_menu->tool_files << at;
        } else if (stand_in == QLatin1String("link")) {
            QVERIFY(QFile::link(program, at));
            dlg->update_menu->tool_files << program;
        } else {
            QVERIFY(writeFile(at, "running"));
            dlg->update_menu->tool_folders << work;
        }
        dlg->dealCheckUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(boxes.size() == 2, 5000);
        // The download stays in top under its served name, and the box names that path.
        const QString kept = tmp.path() + QStringLiteral("/top/tool");
        QCOMPARE(boxes[1].title, QStringLiteral("Download"));
        QCOMPARE(boxes[1].text, kept);
        QVERIFY2(boxes[1].info.contains(QLatin1String("keeps its own name")), qPrintable(boxes[1].info));
        QCOMPARE(readFile(kept), QByteArray("#!/bin/sh\n"));
        // Neither the file at the program's name nor the program behind a link changed; a link
        // stays a link.
        QCOMPARE(readFile(at), QByteArray("running"));
        QCOMPARE(readFile(program), QByteArray("running"));
        QCOMPARE(nodeKind(at),
                 stand_in == QLatin1String("link") ? QStringLiteral("link") : QStringLiteral("file"));
        QFile::remove(kept);
        QFile::remove(at);
        closeWindow(std::move(dlg));
    }

    void renameRule_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("target");
        // The extension is matched regardless of case: "New.EXE" gets the version name with
        // ".exe"; a bare program takes the version name; an archive gets an empty name.
        QTest::newRow("exe") << "New.EXE"
                             << "LMQ472xToolBox_V0.0.018.exe";
        QTest::newRow("bare program") << "LMQ472xToolBox"
                                      << "LMQ472xToolBox_V0.0.018";
        QTest::newRow("archive") << "new.zip"
                                 << "";
    }
    void renameRule() {
        QFETCH(QString, file);
        // QTEST compares the result with this row's "target" column.
        QTEST(UpdateMenuFlow::renameTarget(file, QStringLiteral("LMQ472xToolBox_V0.0.018")), "target");
    }
};

QTEST_MAIN(TestUpdateGui)
#include "test_update_gui.moc"

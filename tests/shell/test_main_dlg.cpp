/*
 * Drives the main window through its whole life in each test: openWindow runs guiInit, shows the
 * dialog and waits up to three seconds for startupDone. closeWindow closes and destroys the window
 * and then calls guiShutdown, and only at that point do settings reach the settings file. Every
 * test runs in one shared temporary folder with that file removed first, so defaults apply unless
 * a test writes its own. The tests cover the form and its tab memory, status colours, message box
 * modes through an injected runner, the GL environment switch, and, through a child copy of this
 * program started with a marker argument, that setExit(true) leaves the settings file untouched.
 */
#include "config/config.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "main_face/main_dlg.h"
#include "test_util.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Marker argument that makes main run exitChild instead of the test suite; notWrittenAfterSetExit
// starts this same executable with it.
const char kExitChildArg[] = "--set-exit-child";

// Reads the settings file in the current folder as UTF-8; tests look for whole lines in the
// KEY=value@ form inside it.
QString settingsText() {
    return QString::fromUtf8(readFile(QStringLiteral("LMQ472xToolBox_config.temp")));
}

// QVERIFY returns from this void helper on failure, so the failure is recorded but the calling
// test carries on.
void writeSettings(const QByteArray& text) {
    QVERIFY(writeFile(QStringLiteral("LMQ472xToolBox_config.temp"), text));
}

// Runs in a child process: starts the window and ends through setExit(true).
int exitChild() {
    guiInit(qApp);
    // Tab 3 differs from the MAIN_FACE_VIEW=1@ the parent wrote, so any save at exit would show up
    // as a changed file.
    gol.face_cfg->setIntCfgValue(QStringLiteral("MAIN_FACE_VIEW"), 3);
    MainDlg dlg;
    dlg.setExit(true);
}
} // namespace

class TestMainDlg : public QObject {
    Q_OBJECT
private:
    // One folder for all tests of this class; init makes it current before each test.
    QTemporaryDir dir;
    std::unique_ptr<MainDlg> openWindow() {
        guiInit(qApp);
        auto dlg = std::make_unique<MainDlg>();
        dlg->show();
        // QTRY_VERIFY_WITH_TIMEOUT returns on failure, which a function returning a pointer can't
        // do, so it runs inside a void lambda; a startup that never finishes is recorded and the
        // window is still returned.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(dlg->startupDone(), 3000); }();
        return dlg;
    }
    // The order matters: the window closes and is destroyed before guiShutdown, and
    // settingsWrittenAtClose shows that settings reach disk only during this step.
    void closeWindow(std::unique_ptr<MainDlg> dlg) {
        dlg->close();
        dlg.reset();
        guiShutdown();
    }

private Q_SLOTS:
    void init() {
        // Removing the settings file gives each test the defaults unless it writes its own first.
        QDir::setCurrent(dir.path());
        QFile::remove(QStringLiteral("LMQ472xToolBox_config.temp"));
    }

    void formAndFirstStart() {
        auto dlg = openWindow();
        QCOMPARE(dlg->objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(dlg->windowTitle(), QStringLiteral("LMQ472xToolBox_V0.0.017"));
        // Four tabs: RF test, signal collection, pinout and DFU, the last also found by its object
        // name.
        QCOMPARE(dlg->ui.mainTabWidget->count(), 4);
        // With no settings file the first tab is current.
        QCOMPARE(dlg->ui.mainTabWidget->currentIndex(), 0);
        QCOMPARE(dlg->ui.mainTabWidget->tabText(0), QString::fromUtf8(u8"RF 测试"));
        QCOMPARE(dlg->ui.mainTabWidget->tabText(2), QString::fromUtf8(u8"引出脚配置"));
        QVERIFY(dlg->findChild<QWidget*>(QStringLiteral("dfuTab")));
        QCOMPARE(dlg->ui.statusLabel->height(), 24);
        closeWindow(std::move(dlg));
    }

    void tabRememberedAcrossRestart() {
        auto dlg = openWindow();
        // The index goes into face_cfg at once, but reaches the settings file only after
        // closeWindow.
        dlg->ui.mainTabWidget->setCurrentIndex(2);
        QCOMPARE(gol.face_cfg->intCfg(QStringLiteral("MAIN_FACE_VIEW")), 2);
        closeWindow(std::move(dlg));
        QVERIFY(settingsText().contains(QLatin1String("\nMAIN_FACE_VIEW=2@\n")));

        // Reopening in the same folder reads the stored index back into both the tab widget and
        // main_face_view_idx.
        dlg = openWindow();
        QCOMPARE(dlg->ui.mainTabWidget->currentIndex(), 2);
        QCOMPARE(dlg->main_face_view_idx, 2);
        closeWindow(std::move(dlg));
    }

    void outOfRangeTabStaysOnFirst() {
        // Index 9 is beyond the four tabs, so the stored value is not applied and tab 0 stays
        // current.
        writeSettings("MAIN_FACE_VIEW=9@\n");
        auto dlg = openWindow();
        QCOMPARE(dlg->ui.mainTabWidget->currentIndex(), 0);
        closeWindow(std::move(dlg));
    }

    void englishFromSettings() {
        // language_model=1 gives English texts; without it the start is Chinese, as
        // formAndFirstStart shows.
        writeSettings("language_model=1@\n");
        auto dlg = openWindow();
        QCOMPARE(dlg->ui.mainTabWidget->tabText(0), QStringLiteral("RF Test"));
        QCOMPARE(dlg->ui.mainTabWidget->tabText(3), QStringLiteral("DFU"));
        closeWindow(std::move(dlg));
    }

    void statusColours_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("colour");
        QTest::newRow("white") << 0 << "#ffffff";
        QTest::newRow("green") << 1 << "#00c800";
        QTest::newRow("red") << 2 << "#c80000";
        QTest::newRow("cyan") << 3 << "#00ffff";
        QTest::newRow("orange") << 4 << "#ff6400";
        // Code 7 has no colour of its own and falls back to white, the same as code 0.
        QTest::newRow("unknown is white") << 7 << "#ffffff";
    }
    void statusColours() {
        QFETCH(int, code);
        QFETCH(QString, colour);
        auto dlg = openWindow();
        dlg->setStatusView(code, QStringLiteral("Ready!"));
        const QString expected = QStringLiteral("<b><font color=%1 size=4> Ready!</font></b>").arg(colour);
        // QTRY_COMPARE keeps running the event loop, so the label may be updated after
        // setStatusView returns.
        QTRY_COMPARE(dlg->ui.statusLabel->text(), expected);
        // viewStatus resets the label to white with an empty message that keeps its leading blank.
        dlg->viewStatus();
        QCOMPARE(dlg->ui.statusLabel->text(), QStringLiteral("<b><font color=#ffffff size=4> </font></b>"));
        closeWindow(std::move(dlg));
    }

    void messageModes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<bool>("result");
        // Mode 1 shows Yes/No and mode 2 Ok/Cancel; 0 and any unknown mode show Ok alone. The
        // result is true only for Yes or Ok.
        QTest::newRow("yes/no yes") << 1 << int(QMessageBox::Yes) << true;
        QTest::newRow("yes/no no") << 1 << int(QMessageBox::No) << false;
        QTest::newRow("ok/cancel ok") << 2 << int(QMessageBox::Ok) << true;
        QTest::newRow("ok/cancel cancel") << 2 << int(QMessageBox::Cancel) << false;
        QTest::newRow("ok only") << 0 << int(QMessageBox::Ok) << true;
        QTest::newRow("unknown mode is ok only") << 9 << int(QMessageBox::Ok) << true;
    }
    void messageModes() {
        QFETCH(int, mode);
        QFETCH(int, clicked);
        QFETCH(bool, result);
        auto dlg = openWindow();
        QMessageBox::StandardButtons shown;
        // The runner takes the place of the modal run: it records the box's buttons and returns
        // the button code as if it had been clicked, so no box waits for a user.
        dlg->setMessageBoxRunner([&](QMessageBox* box) {
            shown = box->standardButtons();
            return clicked;
        });
        // Installing the runner shows no box by itself.
        QVERIFY(shown == QMessageBox::StandardButtons());
        // Starts opposite to the expected result, so the later comparison proves that the callback
        // was called.
        bool called_with = !result;
        QCOMPARE(dlg->setMessageView(QStringLiteral("t"), mode, 1, QString(), QString(),
                                     [&](bool r) { called_with = r; }),
                 result);
        QCOMPARE(called_with, result);
        const QMessageBox::StandardButtons expected = mode == 1 ? (QMessageBox::Yes | QMessageBox::No)
                                                      : mode == 2
                                                          ? (QMessageBox::Ok | QMessageBox::Cancel)
                                                          : QMessageBox::StandardButtons(QMessageBox::Ok);
        QCOMPARE(shown, expected);
        closeWindow(std::move(dlg));
    }

    void messageFromWorkerThreadWithThrowingCallback() {
        auto dlg = openWindow();
        QString title_seen;
        dlg->setMessageBoxRunner([&](QMessageBox* box) {
            title_seen = box->windowTitle();
            return int(QMessageBox::Yes);
        });
        bool callback_ran = false;
        // setToMessageView is called off the GUI thread and the box appears later, so after the
        // worker ends QTRY_VERIFY waits for the callback; the callback's exception must not end
        // the test or stop the window from closing.
        const std::unique_ptr<QThread> worker(QThread::create([&] {
            dlg->setToMessageView(QStringLiteral("from worker"), 1, 2, QString(), QString(), [&](bool) {
                callback_ran = true;
                throw std::runtime_error("ignored");
            });
        }));
        worker->start();
        worker->wait();
        QTRY_VERIFY(callback_ran);
        QCOMPARE(title_seen, QStringLiteral("from worker"));
        closeWindow(std::move(dlg));
    }

    void messageBoxButtonsFollowLanguage() {
        auto dlg = openWindow();
        QStringList texts;
        dlg->setMessageBoxRunner([&](QMessageBox* box) {
            box->show();
            QApplication::processEvents();
            texts = QStringList{box->button(QMessageBox::Yes)->text(), box->button(QMessageBox::No)->text()};
            box->hide();
            return int(QMessageBox::No);
        });
        // Switching the language model changes the Yes/No texts of boxes shown afterwards.
        gol.language->setModel(LGM_EN);
        dlg->setMessageView(QStringLiteral("q"), 1);
        QCOMPARE(texts, (QStringList{"Yes", "No"}));
        // Each box names its own buttons: no application-wide style sheet
        // re-polishes every widget at start and at each language switch.
        QVERIFY(qApp->styleSheet().isEmpty());
        gol.language->setModel(LGM_CN);
        dlg->setMessageView(QStringLiteral("q"), 1);
        QCOMPARE(texts, (QStringList{QString::fromUtf8(u8"是(Y)"), QString::fromUtf8(u8"否(N)")}));
        closeWindow(std::move(dlg));
    }

    void glIntegrationOffUnlessTheUserSetOne() {
        // Keeps the caller's value, including whether it was set at all, so it can be restored at
        // the end.
        const QByteArray saved = qgetenv("QT_XCB_GL_INTEGRATION");
        qunsetenv("QT_XCB_GL_INTEGRATION");
        // guiPrepare writes none only when the variable is unset, and leaves a value the user
        // chose.
        guiPrepare();
        QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("none"));
        qputenv("QT_XCB_GL_INTEGRATION", "xcb_egl");
        guiPrepare();
        QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("xcb_egl"));
        // If the variable was unset at the start, it is unset again rather than left holding an
        // empty value.
        qputenv("QT_XCB_GL_INTEGRATION", saved);
        if (saved.isNull())
            qunsetenv("QT_XCB_GL_INTEGRATION");
    }

    void settingsWrittenAtClose() {
        auto dlg = openWindow();
        // The change exists only in memory until the window closes.
        gol.face_cfg->setIntCfgValue(QStringLiteral("RF_TX_PKN"), 42);
        QVERIFY(settingsText().isEmpty()); // nothing written while running
        closeWindow(std::move(dlg));
        QVERIFY(settingsText().contains(QLatin1String("\nRF_TX_PKN=42@\n")));
    }

    void notWrittenAfterSetExit() {
        writeSettings("MAIN_FACE_VIEW=1@\n");
        // The child is this program started with the marker argument, so setExit ends a separate
        // process and not the test run.
        QProcess child;
        child.setWorkingDirectory(dir.path());
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kExitChildArg)});
        // Up to 20 seconds for the child's GUI startup and exit.
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitCode(), 0);
        // The file is exactly as written before, so the child's change to tab 3 was never saved.
        QCOMPARE(settingsText(), QStringLiteral("MAIN_FACE_VIEW=1@\n"));
    }
};

int main(int argc, char* argv[]) {
    // The application object comes before both branches because the child creates widgets as well.
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kExitChildArg) == 0)
        return exitChild();
    TestMainDlg test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_main_dlg.moc"

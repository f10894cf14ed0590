// The menu bar of the running tool: entries per tab and language, dispatch by
// position, the configuration files of the tabs, the user guide, the demo
// archives and the download pages.
#include "config/config.h"
#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/menu_ctrl.h"
#include "menu_rig.h"
#include "platform/platform.h"
#include "res/icon.h"
#include "rf_signal_collection/rf_signal_collection_dlg.h"
#include "rf_signal_collection/rf_signal_collection_face.h"
#include "rssi_board/rssi_board_sim.h"
#include "serial_port/serial_port_ctrl.h"
#include "settings/config_option_dlg.h"
#include "test_util.h"
#include "update/version_update.h"
#include "version/version.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
// Language model values as plain ints, for start() and the userGuide data rows.
constexpr int kEn = LGM_EN;
constexpr int kCn = LGM_CN;

// QIcon has no equality operator, so icons are compared through their rendered 16x16 images.
QImage iconImage(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage();
}

// Action texts in menu order, so a whole menu can be compared with one QStringList.
QStringList texts(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        out << a->text();
    return out;
}

// Text of one fixed language whatever model is current, so expected strings don't depend on a
// switch made during the test.
QString en(int id) {
    return gol.language->getLanguageStr(LGM_EN, id);
}

QString cn(int id) {
    return gol.language->getLanguageStr(LGM_CN, id);
}

// The delivered files of the working folder's res/file.
QString localRes(const QString& name) {
    // A relative path, resolved against the per-test working folder that init makes current.
    return QStringLiteral("res/file/") + name;
}
} // namespace

class TestMenuCtrl : public QObject {
    Q_OBJECT
private:
    // Parent of one working folder per test function.
    QTemporaryDir dir;
    // Recreated by start() and destroyed in cleanup, so no window outlives its test.
    std::unique_ptr<MenuRig> rig;

    void start(int language = kEn) {
        rig = std::make_unique<MenuRig>();
        rig->open(language);
    }
    MenuCtrl& menu() { return rig->menu(); }
    // Goes through the tab widget, so the File menu is rebuilt by the same path a user's click
    // takes.
    void selectTab(int tab) { rig->main().ui.mainTabWidget->setCurrentIndex(tab); }
    // Triggers a menu entry as a click does: through the menu's signal.
    void trigger(QAction* action) { action->trigger(); }
    // The Help menu's entry of a demo submenu: 0/1 export/download of the RF
    // test demo, 2/3 of the RSSI viewer demo.
    QAction* demoItem(int i) { return menu().demo_items.at(i); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init() {
        // Each test function gets its own subfolder, emptied before every data row, so files from
        // an earlier row or run can't leak in.
        const QString work = dir.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        QDir::setCurrent(work);
    }
    void cleanup() { rig.reset(); }

    void fileEntries_data();
    void fileEntries();
    void tabChangeRebuildsFileMenu();
    void dispatchPositions_data();
    void dispatchPositions();
    void suffixRules_data();
    void suffixRules();
    void startFoldersSharedByTabs();
    void languageSwitch();
    void boxes_data();
    void boxes();
    void roundTrip_data();
    void roundTrip();
    void completedNameAsksBeforeReplacing();
    void failedSaveKeepsOldFile();
    void userGuide_data();
    void userGuide();
    void userGuideFromResourceRoot();
    void demoExport();
    void demoExportIntoWorkingFolder();
    void demoExportInstalled();
    void downloadPages();
    void openUrlOnlyHttps_data();
    void openUrlOnlyHttps();
    void fileManagerFallsBackToFolder();
};

void TestMenuCtrl::fileEntries_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QList<int>>("icons"); // negative: own IconId, else QStyle pixmap
    QTest::newRow("RF test") << 0 << QList<int>{RF_OPEN_CONFIG_STR, RF_SAVE_CONFIG_STR} << QList<int>{42, 43};
    QTest::newRow("RF signal collection")
        << 1 << QList<int>{OPEN_SING_CFG_STR, SAVE_SING_CFG_STR} << QList<int>{42, 43};
    QTest::newRow("pinout") << 2
                            << QList<int>{OPEN_PINOUT_CFG_STR, SAVE_PINOUT_CFG_STR, OUTPUT_PINOUT_CFG_STR,
                                          OVERLAY_OUT_PUT_STR}
                            << QList<int>{42, 43, -ICON_PDF_ID, -ICON_DATA_FILE_ICO_ID};
    QTest::newRow("DFU") << 3 << QList<int>{DFU_OPEN_CONFIG_STR, DFU_SAVE_CONFIG_STR} << QList<int>{42, 43};
    // Index 5 names no tab: setFaceChanged still accepts it and leaves the File menu empty.
    QTest::newRow("no such tab") << 5 << QList<int>{} << QList<int>{};
}

void TestMenuCtrl::fileEntries() {
    QFETCH(int, tab);
    QFETCH(QList<int>, ids);
    QFETCH(QList<int>, icons);
    start();
    // Only real tabs can be chosen through the widget; index 5 goes straight to setFaceChanged,
    // which returns true because it differs from the current tab.
    if (tab < 4)
        selectTab(tab);
    else
        QVERIFY(menu().setFaceChanged(tab));
    QStringList expected;
    for (int id : ids)
        expected << en(id);
    QCOMPARE(texts(menu().file_items), expected);
    for (int i = 0; i < icons.size(); ++i) {
        const QIcon want = icons[i] < 0 ? gol.icon->getIcon(-icons[i]) : FunUi::getQtStdIcon(icons[i]);
        // A null expected icon would make the image comparison pass trivially, so it is rejected
        // first.
        QVERIFY(!want.isNull());
        QCOMPARE(iconImage(menu().file_items[i]->icon()), iconImage(want));
    }
    // Tab 2 has its separator after the second entry; no other tab has one.
    const QList<QAction*> all = menu().file_bar->actions();
    // Worked counts: tab 2 has four entries plus the separator, giving five actions; tab 5 gives
    // none.
    QCOMPARE(all.size(), ids.size() + (tab == 2 ? 1 : 0));
    if (tab == 2)
        QVERIFY(all.at(2)->isSeparator());
    if (!ids.isEmpty()) {
        // Whatever the tab, the first two entries carry the Open and Save shortcuts.
        QCOMPARE(menu().file_items[0]->shortcut(), QKeySequence(QKeySequence::Open));
        QCOMPARE(menu().file_items[1]->shortcut(), QKeySequence(QKeySequence::Save));
    }
    QCOMPARE(menu().file_bar->title(), en(FILE_STR));
}

void TestMenuCtrl::tabChangeRebuildsFileMenu() {
    start();
    selectTab(2);
    QCOMPARE(menu().file_items.size(), 4);
    selectTab(0);
    QCOMPARE(menu().file_items.size(), 2);
    // Going from four entries back to two must leave no stale actions in the menu itself, not only
    // in file_items.
    QCOMPARE(menu().file_bar->actions().size(), 2);
    // The rig records dialogs instead of showing them; with no answer queued, the dialog counts as
    // cancelled.
    trigger(menu().file_items[0]);
    QCOMPARE(rig->dialogs.size(), 1);
    QCOMPARE(rig->dialogs[0].title, en(RF_OPEN_CONFIG_STR));
    QVERIFY(!rig->dialogs[0].save);
    // The same tab again and negative indices change nothing.
    QList<QAction*> before = menu().file_items;
    // false means nothing was rebuilt.
    QVERIFY(!menu().setFaceChanged(0));
    QVERIFY(!menu().setFaceChanged(-1));
    QCOMPARE(menu().file_items, before);
    QCOMPARE(menu().face_idx, 0);
}

void TestMenuCtrl::dispatchPositions_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("File 0 opens") << "file" << 1 << 0 << "open dialog";
    QTest::newRow("File 1 saves") << "file" << 1 << 1 << "save dialog";
    // Positions 2 and 3 exist only on the pinout tab, so these rows select tab 2.
    QTest::newRow("File 2 PDF report") << "file" << 2 << 2 << "export dialog";
    QTest::newRow("File 3 overlay") << "file" << 2 << 3 << "export dialog";
    QTest::newRow("View 0 Chinese") << "view" << 0 << 0 << "chinese";
    // English is already current, so choosing it again changes nothing.
    QTest::newRow("View 1 current") << "view" << 0 << 1 << "nothing";
    QTest::newRow("Settings 0 options") << "settings" << 0 << 0 << "options";
    QTest::newRow("Help 0 guide") << "help" << 0 << 0 << "guide";
    QTest::newRow("Help 1 update check") << "help" << 0 << 1 << "update check";
    QTest::newRow("Help 2 About") << "help" << 0 << 2 << "about";
}

void TestMenuCtrl::dispatchPositions() {
    QFETCH(QString, menu);
    QFETCH(int, tab);
    QFETCH(int, position);
    QFETCH(QString, outcome);
    const QString guide = localRes(Version().help_en_file_name);
    // The guide is written for every row so the Help 0 row can open it; all other rows then check
    // that the opener stayed unused.
    QVERIFY(writeFile(guide, "%PDF-1.4\n"));
    start();
    selectTab(tab);
    MenuCtrl& m = this->menu();
    // Kept to prove that the View menu is not rebuilt when the current language is chosen again.
    QMenu* const view_before = m.view_bar;
    // Any menu name other than file, view or help falls through to the Settings entries.
    const QList<QAction*>& items = menu == QLatin1String("file")   ? m.file_items
                                   : menu == QLatin1String("view") ? m.view_items
                                   : menu == QLatin1String("help") ? m.help_items
                                                                   : m.setting_items;
    trigger(items.at(position));
    // Lets work the entry queued on the event loop run before the outcome is checked.
    QCoreApplication::processEvents();
    if (outcome == QLatin1String("open dialog") || outcome == QLatin1String("save dialog")) {
        QCOMPARE(rig->dialogs.size(), 1);
        QCOMPARE(rig->dialogs[0].save, outcome == QLatin1String("save dialog"));
        QCOMPARE(rig->dialogs[0].title, m.file_items[position]->text());
    } else if (outcome == QLatin1String("export dialog")) {
        // The pinout tab asks where to write; cancelled, nothing is reported.
        QCOMPARE(rig->dialogs.size(), 1);
        QVERIFY(rig->dialogs[0].save);
        QCOMPARE(rig->boxes.size(), 0);
    } else if (outcome == QLatin1String("export box")) {
        // The pinout exports' failure: critical box titled by the entry.
        QCOMPARE(rig->boxes.size(), 1);
        QCOMPARE(rig->boxes[0].title, m.file_items[position]->text());
        QCOMPARE(rig->boxes[0].info, en(SAVE_FAIL_STR));
    } else if (outcome == QLatin1String("chinese")) {
        // The language switch and the menu rebuild complete through the event loop, so both are
        // polled.
        QTRY_COMPARE(gol.language->getIntModel(), int(LGM_CN));
        QTRY_COMPARE(this->menu().file_bar->title(), cn(FILE_STR));
    } else if (outcome == QLatin1String("options")) {
        QVERIFY(rig->main().option_face && rig->main().option_face->isVisible());
    } else if (outcome == QLatin1String("about")) {
        QTRY_VERIFY(rig->main().findChild<QDialog*>(QStringLiteral("about")));
    } else if (outcome == QLatin1String("guide")) {
        QTRY_COMPARE(rig->openerLog(), QStringList{guide});
    } else if (outcome == QLatin1String("update check")) {
        // The server is asked in the background; a build without an update
        // key asks nothing and says so at once.
        QVERIFY(rig->main().version_update);
        // hasKey decides which outcome applies, so the row holds whether or not an update key is
        // set.
        if (rig->main().version_update->settings().hasKey()) {
            QVERIFY(rig->boxes.isEmpty());
        } else {
            QCOMPARE(rig->boxes.size(), 1);
            QCOMPARE(rig->boxes[0].title, en(CHECK_UPDATE_STR));
            QCOMPARE(rig->boxes[0].text, en(UPDATE_NO_KEY_STR));
        }
        QVERIFY(rig->dialogs.isEmpty());
    } else {
        QCOMPARE(this->menu().view_bar, view_before);
        QCOMPARE(gol.language->getIntModel(), int(LGM_EN));
        QVERIFY(rig->boxes.isEmpty() && rig->dialogs.isEmpty());
    }
    // Only the guide row may start the external opener.
    if (outcome != QLatin1String("guide"))
        QCOMPARE(rig->openerLog(), QStringList());
}

void TestMenuCtrl::suffixRules_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("zip");
    // withIniSuffix keeps a name already ending in .ini (any case) and otherwise appends .ini;
    // withZipSuffix appends its suffix only when the file name has no extension at all.
    QTest::newRow("bare") << "/d/abc"
                          << "/d/abc.ini"
                          << "/d/abc.zip";
    QTest::newRow("ini upper case") << "/d/abc.INI"
                                    << "/d/abc.INI"
                                    << "/d/abc.INI";
    QTest::newRow("other extension") << "/d/abc.txt"
                                     << "/d/abc.txt.ini"
                                     << "/d/abc.txt";
    // The dot in the folder name is no extension; only the last part of the path is examined.
    QTest::newRow("dot in folder") << "/d.v1/abc"
                                   << "/d.v1/abc.ini"
                                   << "/d.v1/abc.zip";
    // A trailing dot counts as an extension for the zip rule, giving abc., but is not .ini, so
    // abc..ini results.
    QTest::newRow("trailing dot") << "/d/abc."
                                  << "/d/abc..ini"
                                  << "/d/abc.";
}

void TestMenuCtrl::suffixRules() {
    QFETCH(QString, chosen);
    QFETCH(QString, ini);
    QFETCH(QString, zip);
    // Both are static, so no window is needed.
    QCOMPARE(MenuCtrl::withIniSuffix(chosen), ini);
    QCOMPARE(MenuCtrl::withZipSuffix(chosen, QStringLiteral(".zip")), zip);
}

void TestMenuCtrl::startFoldersSharedByTabs() {
    QDir().mkpath(QStringLiteral("a"));
    QDir().mkpath(QStringLiteral("b"));
    const QString a = QDir::current().absoluteFilePath(QStringLiteral("a"));
    const QString b = QDir::current().absoluteFilePath(QStringLiteral("b"));
    start();
    // Before anything: the working folder (no start given).
    trigger(menu().file_items[0]);
    QCOMPARE(rig->dialogs.last().start, QDir::currentPath());
    // A save on tab 1 makes its folder the start of the next open on tab 0.
    selectTab(1);
    rig->dialog_answers << b + QStringLiteral("/s.ini");
    trigger(menu().file_items[1]);
    // A save dialog starts at the tab's default file name in the save folder, here still the
    // working folder.
    QCOMPARE(rig->dialogs.last().start, QDir::current().absoluteFilePath(MenuCtrl::defaultFileName(1)));
    selectTab(0);
    rig->dialog_answers << a + QStringLiteral("/none.ini");
    // a/none.ini doesn't exist, so the open fails, yet its folder becomes the start of later
    // opens.
    trigger(menu().file_items[0]);
    QCOMPARE(rig->dialogs.last().start, b);
    // The opened file's folder now leads the opens, on any tab; saves keep
    // their own folder.
    selectTab(3);
    trigger(menu().file_items[0]);
    QCOMPARE(rig->dialogs.last().start, a);
    trigger(menu().file_items[1]);
    // Saves keep b from the tab 1 save and append tab 3's default name.
    QCOMPARE(rig->dialogs.last().start, b + QLatin1Char('/') + MenuCtrl::defaultFileName(3));
}

void TestMenuCtrl::languageSwitch() {
    start(kEn);
    selectTab(2);
    // Each language entry is named in its own language whatever the interface shows; only the
    // current one carries the select icon.
    QCOMPARE(texts(menu().view_items),
             (QStringList{QString::fromUtf8(u8"简体中文"), QStringLiteral("English")}));
    QVERIFY(menu().view_items[0]->icon().isNull());
    QCOMPARE(iconImage(menu().view_items[1]->icon()), iconImage(gol.icon->getIcon(ICON_SEL_ID)));

    trigger(menu().view_items[0]);
    // help_bar is checked for null inside the poll because all menus are rebuilt by the switch.
    QTRY_COMPARE(menu().help_bar ? menu().help_bar->title() : QString(), cn(HELP_FUN_STR));
    QStringList titles;
    for (QAction* a : rig->main().ui.menubar->actions())
        titles << a->text();
    QCOMPARE(titles, (QStringList{cn(FILE_STR), cn(VIEW_FUN_STR), cn(SETTING_STR), cn(HELP_FUN_STR)}));
    // After the rebuild the File menu is still the pinout tab's, with its four entries.
    QCOMPARE(texts(menu().file_items).first(), cn(OPEN_PINOUT_CFG_STR));
    QCOMPARE(menu().file_items.size(), 4);
    QCOMPARE(texts(menu().help_items),
             (QStringList{cn(SEE_HELP_FILE_STR), cn(CHECK_UPDATE_STR), cn(SEE_ABORT_STR)}));
    QCOMPARE(rig->main().ui.mainTabWidget->tabText(0), cn(RF_TEST_STR));
    QCOMPARE(iconImage(menu().view_items[0]->icon()), iconImage(gol.icon->getIcon(ICON_SEL_ID)));
    // The choice is stored in the language_model setting.
    QCOMPARE(gol.face_cfg->intCfg(QStringLiteral("language_model")), int(LGM_CN));
    // The rebuilt menus dispatch: the File menu still serves the pinout tab.
    trigger(menu().file_items[1]);
    QCOMPARE(rig->dialogs.last().title, cn(SAVE_PINOUT_CFG_STR));
}

void TestMenuCtrl::boxes_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("info");
    QTest::newRow("open success") << "open ok" << 0 << int(OPEN_SUCCESS_STR);
    QTest::newRow("open not UTF-8") << "open bad" << 3 << int(OPEN_FAIL_STR);
    QTest::newRow("open a named pipe") << "open fifo" << 3 << int(OPEN_FAIL_STR);
    QTest::newRow("save success") << "save ok" << 0 << int(SAVE_SUCCESS_STR);
    QTest::newRow("save into a missing folder") << "save bad" << 3 << int(SAVE_FAIL_STR);
    // info -1 marks the busy row, whose box carries no informative text.
    QTest::newRow("open while busy") << "busy" << 2 << -1;
}

void TestMenuCtrl::boxes() {
    QFETCH(QString, kind);
    QFETCH(int, icon);
    QFETCH(int, info);
    QTemporaryDir port_dir;
    // A virtual port folder and a simulated RSSI board give the signal collection tab a port it
    // can open, which the busy row needs.
    SerialPortFind::setVirtualPortDir(port_dir.path());
    RssiBoardSim board;
    QVERIFY(board.start(QStringLiteral("rssi")));
    start();
    // The tab's port setting points at the simulated board.
    gol.face_cfg->setStrCfgValue(QStringLiteral("SGCL_PORT"), board.portName());
    selectTab(1);
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("cfg.ini"));
    QString answer = path;
    if (kind == QLatin1String("open ok"))
        QVERIFY(writeFile(path, "SGCL_MAX_LAST_N=12\n"));
    else if (kind == QLatin1String("open bad"))
        QVERIFY(writeFile(path, "SGCL_MAX_LAST_N=1\xC0\n"));
    else if (kind == QLatin1String("open fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("save bad"))
        answer = QDir::current().absoluteFilePath(QStringLiteral("missing/cfg.ini"));
    else if (kind == QLatin1String("busy"))
        rig->main().rf_signal_collection_face->form().portCtrlButton->click();
    rig->dialog_answers << answer;
    // Save rows use entry 1; every other row uses entry 0.
    trigger(menu().file_items[kind.startsWith(QLatin1String("save")) ? 1 : 0]);
    QCOMPARE(rig->boxes.size(), 1);
    const BoxSeen& box = rig->boxes[0];
    QCOMPARE(box.title, menu().file_items[kind.startsWith(QLatin1String("save")) ? 1 : 0]->text());
    QCOMPARE(box.icon, icon);
    if (kind == QLatin1String("busy")) {
        QCOMPARE(box.text, en(BUSY_NO_ALLOW_STR));
        QCOMPARE(box.info, QString());
        // A busy tab refuses before any dialog is shown.
        QVERIFY(rig->dialogs.isEmpty());
        return;
    }
    // The box names the chosen path and gives the outcome as its informative text.
    QCOMPARE(box.text, answer);
    QCOMPARE(box.info, en(info));
    if (kind == QLatin1String("open ok"))
        QCOMPARE(gol.face_cfg->intCfg(QStringLiteral("SGCL_MAX_LAST_N")), 12);
    if (kind == QLatin1String("open bad"))
        QCOMPARE(gol.face_cfg->intCfg(QStringLiteral("SGCL_MAX_LAST_N")), 30);
}

void TestMenuCtrl::roundTrip_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("key");
    QTest::newRow("RF test") << 0 << 27 << "RF_SERIAL_PORT="
                             << "RF_RX_LOG_VIEW_MODE=1"
                             << "RF_TX_PKN";
    QTest::newRow("RF signal collection") << 1 << 11 << "SGCL_PORT_BAUD=115200"
                                          << "SGCL_PORT="
                                          << "SGCL_MAX_LAST_N";
}

void TestMenuCtrl::roundTrip() {
    QFETCH(int, tab);
    QFETCH(int, lines);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, key);
    start();
    selectTab(tab);
    // The port stays the one the tab chose on this machine; a changed
    // number shows the file carries the tab's values.
    QVERIFY(gol.face_cfg->setIntCfgValue(key, 12));
    // The name has no suffix; the save adds .ini, which is why the second run opens first.ini.
    rig->dialog_answers << QDir::current().absoluteFilePath(QStringLiteral("first"));
    trigger(menu().file_items[1]);
    // Closing writes the settings file, which is then removed so the next open starts from
    // defaults.
    rig->close();
    QFile::remove(QStringLiteral("LMQ472xToolBox_config.temp"));

    // A fresh tool with default settings reads it and saves it again.
    rig->open(kEn);
    // Proves that the 12 seen later can only come from reading the file.
    QVERIFY(gol.face_cfg->intCfg(key) != 12);
    selectTab(tab);
    rig->dialog_answers << QDir::current().absoluteFilePath(QStringLiteral("first.ini"))
                        << QDir::current().absoluteFilePath(QStringLiteral("second.ini"));
    trigger(menu().file_items[0]);
    // Open then save: the second file must match the first byte for byte.
    trigger(menu().file_items[1]);
    const QByteArray a = readFile(QStringLiteral("first.ini"));
    QCOMPARE(readFile(QStringLiteral("second.ini")), a);
    const QStringList got = QString::fromUtf8(a).split(QLatin1Char('\n'));
    // With every line ending in a line feed, split gives one part more than there are lines: 27
    // lines give 28 parts.
    QCOMPARE(got.size(), lines + 1);
    QVERIFY(got.first().startsWith(first));
    QVERIFY(got.at(lines - 1).startsWith(last));
    QVERIFY(got.contains(key + QStringLiteral("=12")));
    QCOMPARE(gol.face_cfg->intCfg(key), 12);
    QCOMPARE(got.last(), QString()); // every line ends in one line feed
    // The exported form has neither carriage returns nor the @ that ends each line in the settings
    // file.
    QVERIFY(!a.contains('\r') && !a.contains('@'));
}

void TestMenuCtrl::completedNameAsksBeforeReplacing() {
    QVERIFY(writeFile(QStringLiteral("cfg.ini"), "old"));
    start();
    // false answers the replace question with No.
    rig->box_yes = false;
    // cfg gains .ini, and cfg.ini already exists, so the user is asked before it is replaced.
    rig->dialog_answers << QDir::current().absoluteFilePath(QStringLiteral("cfg"));
    trigger(menu().file_items[1]);
    QCOMPARE(rig->boxes.size(), 1);
    QCOMPARE(rig->boxes[0].icon, 4);
    QCOMPARE(rig->boxes[0].text, QDir::current().absoluteFilePath(QStringLiteral("cfg.ini")));
    QCOMPARE(rig->boxes[0].info, en(FILE_REPLACE_ASK_STR));
    QCOMPARE(readFile(QStringLiteral("cfg.ini")), QByteArray("old"));
    // With No, neither the completed nor the typed name is written.
    QVERIFY(!QFileInfo::exists(QStringLiteral("cfg")));

    rig->box_yes = true;
    rig->dialog_answers << QDir::current().absoluteFilePath(QStringLiteral("cfg"));
    trigger(menu().file_items[1]);
    // The count includes the refused question from the first attempt.
    QCOMPARE(rig->boxes.size(), 3); // the question, then the success box
    QCOMPARE(rig->boxes[2].info, en(SAVE_SUCCESS_STR));
    QVERIFY(readFile(QStringLiteral("cfg.ini")).startsWith("RF_SERIAL_PORT="));
    // A name the user typed in full is not asked about again.
    rig->dialog_answers << QDir::current().absoluteFilePath(QStringLiteral("cfg.ini"));
    trigger(menu().file_items[1]);
    QCOMPARE(rig->boxes.size(), 4);
    QCOMPARE(rig->boxes[3].info, en(SAVE_SUCCESS_STR));
}

void TestMenuCtrl::failedSaveKeepsOldFile() {
    QVERIFY(writeFile(QStringLiteral("cfg.ini"), "RF_SERIAL_PORT=COM9\n"));
    start();
    for (int tab : {0, 1}) {
        selectTab(tab);
        // No file may grow past 16 bytes: the write fails part-way, as on a
        // full disk, whatever the user's rights.
        struct rlimit old_limit {};
        ::getrlimit(RLIMIT_FSIZE, &old_limit);
        // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignored, the
        // write simply fails.
        auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old_limit;
        small.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &small);
        rig->dialog_answers << QDir::current().absoluteFilePath(QStringLiteral("cfg.ini"));
        trigger(menu().file_items[1]);
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
        QCOMPARE(rig->boxes.last().info, en(SAVE_FAIL_STR));
        QCOMPARE(rig->boxes.last().icon, 3);
        // The old file is unchanged byte for byte, so the failed save did not touch it.
        QCOMPARE(readFile(QStringLiteral("cfg.ini")), QByteArray("RF_SERIAL_PORT=COM9\n"));
        // No temporary or partial file is left beside it.
        QCOMPARE(QDir().entryList(QDir::Files), (QStringList{"cfg.ini"}));
    }
}

void TestMenuCtrl::userGuide_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("state");
    QTest::newRow("English") << kEn << "present";
    QTest::newRow("Chinese") << kCn << "present";
    QTest::newRow("missing") << kEn << "missing";
    QTest::newRow("no opener") << kCn << "no opener";
    QTest::newRow("no PDF viewer") << kEn << "no viewer";
}

void TestMenuCtrl::userGuide() {
    QFETCH(int, language);
    QFETCH(QString, state);
    const Version ver;
    const QString name = language == kEn ? ver.help_en_file_name : ver.help_cn_file_name;
    if (state != QLatin1String("missing"))
        QVERIFY(writeFile(localRes(name), "%PDF-1.4\n"));
    start(language);
    if (state == QLatin1String("no opener"))
        rig->removeOpener();
    if (state == QLatin1String("no viewer"))
        rig->setPdfHandler(false);
    trigger(menu().help_items[0]);
    if (state == QLatin1String("present")) {
        // The guide opens from res/file of the working folder and no box appears.
        QTRY_COMPARE(rig->openerLog(), QStringList{localRes(name)});
        QVERIFY(rig->boxes.isEmpty());
        return;
    }
    QCOMPARE(rig->boxes.size(), 1);
    QCOMPARE(rig->boxes[0].title, gol.language->getStr(SEE_HELP_FILE_STR));
    // The message keeps its words and adds the cause with the next step.
    const int cause = state == QLatin1String("missing")     ? HELP_FILE_MISSING_STR
                      : state == QLatin1String("no opener") ? HELP_NO_XDG_OPEN_STR
                                                            : HELP_NO_PDF_VIEWER_STR;
    QCOMPARE(rig->boxes[0].info,
             gol.language->getStr(SEE_HELP_FILE_FAIL_STR) + QLatin1Char('\n') + gol.language->getStr(cause));
    // Each failure row shows the same icon code.
    QCOMPARE(rig->boxes[0].icon, 3);
    QVERIFY(rig->openerLog().isEmpty());
    // Undoes removeOpener so later rows find an opener again.
    rig->restoreOpener();
}

void TestMenuCtrl::userGuideFromResourceRoot() {
    // Only the installed copy exists (beside the program); it is opened and
    // a copy lands in the working folder, once.
    const Version ver;
    // The path of the copy beside the program rather than in the working folder.
    const QString root_copy = Fun::getRealPath(localRes(ver.help_en_file_name));
    QVERIFY(writeFile(root_copy, "%PDF-1.4 guide\n"));
    start(kEn);
    trigger(menu().help_items[0]);
    QTRY_COMPARE(rig->openerLog(), QStringList{root_copy});
    // A copy is written into the working folder under the bare file name.
    QTRY_COMPARE(readFile(ver.help_en_file_name), QByteArray("%PDF-1.4 guide\n"));
    // A different file of that name is the user's: it stays.
    QVERIFY(writeFile(ver.help_en_file_name, "mine"));
    trigger(menu().help_items[0]);
    // Opened again, but the user's file keeps its content and no box appears.
    QTRY_COMPARE(rig->openerLog().size(), 2);
    QCOMPARE(readFile(ver.help_en_file_name), QByteArray("mine"));
    QVERIFY(rig->boxes.isEmpty());
    // The program's folder is shared by all tests, unlike the per-test working folders, so the
    // copy is removed.
    QFile::remove(root_copy);
}

void TestMenuCtrl::demoExport() {
    const Version ver;
    QVERIFY(writeFile(localRes(ver.rf_test_demo_file), "PK demo one"));
    QVERIFY(writeFile(QStringLiteral("out/demo.zip"), "old"));
    start();
    // "demo" becomes demo.zip, which exists: asked, refused, nothing written.
    rig->box_yes = false;
    rig->dialog_answers << QDir::current().absoluteFilePath(QStringLiteral("out/demo"));
    trigger(demoItem(0));
    QCOMPARE(rig->dialogs.size(), 1);
    QCOMPARE(rig->dialogs[0].title, en(EXPORT_STR));
    // The dialog starts at the demo's own file name in the working folder and filters on .zip.
    QCOMPARE(rig->dialogs[0].start, QDir::current().absoluteFilePath(ver.rf_test_demo_file));
    QCOMPARE(rig->dialogs[0].filter, QStringLiteral(".zip (*.zip)"));
    QCOMPARE(rig->boxes.size(), 1);
    // Refused, the existing file keeps its content.
    QCOMPARE(readFile(QStringLiteral("out/demo.zip")), QByteArray("old"));
    // Allowed: written and shown in the file manager.
    rig->box_yes = true;
    rig->dialog_answers << QDir::current().absoluteFilePath(QStringLiteral("out/demo"));
    trigger(demoItem(0));
    QTRY_COMPARE(readFile(QStringLiteral("out/demo.zip")), QByteArray("PK demo one"));
    QTRY_VERIFY(!rig->fileManagerLog().isEmpty());
    // The file manager gets the file's URL in an array:string: argument.
    QVERIFY(rig->fileManagerLog().contains(
        QStringLiteral("array:string:") +
        QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("out/demo.zip"))).toString()));
    // A name with an extension is kept as chosen.
    rig->dialog_answers << QDir::current().absoluteFilePath(QStringLiteral("out/demo.bin"));
    trigger(demoItem(0));
    QTRY_COMPARE(readFile(QStringLiteral("out/demo.bin")), QByteArray("PK demo one"));
    // demo.bin did not exist, so it raised no question.
    QCOMPARE(rig->boxes.size(), 2); // the two questions about demo.zip only
}

void TestMenuCtrl::demoExportIntoWorkingFolder() {
    // Only the installed copy exists: it is copied into the working folder
    // without a dialog, once; a different file there makes the user choose.
    const Version ver;
    const QString root_copy = Fun::getRealPath(localRes(ver.rf_signal_demo_file));
    QVERIFY(writeFile(root_copy, "PK rssi demo"));
    start();
    trigger(demoItem(2));
    QVERIFY(rig->dialogs.isEmpty());
    QTRY_COMPARE(readFile(ver.rf_signal_demo_file), QByteArray("PK rssi demo"));
    // The file manager is asked with a percent-encoded URI: the name holds
    // blanks and Chinese.
    const QString uri = QUrl::fromLocalFile(QDir::current().absoluteFilePath(ver.rf_signal_demo_file))
                            .toString(QUrl::FullyEncoded);
    QVERIFY(uri.contains(QLatin1String("%20")) && uri.contains(QLatin1String("%E6")));
    QTRY_VERIFY(rig->fileManagerLog().contains(QStringLiteral("array:string:") + uri));

    // The modification time, with a short wait after it, proves the second trigger does not
    // rewrite the file.
    const QDateTime written = QFileInfo(ver.rf_signal_demo_file).lastModified();
    QTest::qWait(20);
    // Cleared so the file manager log proves the second show.
    rig->clearLogs();
    trigger(demoItem(2));
    QVERIFY(rig->dialogs.isEmpty());
    QTRY_VERIFY(!rig->fileManagerLog().isEmpty()); // shown again, not written again
    QCOMPARE(QFileInfo(ver.rf_signal_demo_file).lastModified(), written);

    QVERIFY(writeFile(ver.rf_signal_demo_file, "user's own"));
    trigger(demoItem(2)); // the dialog is cancelled
    QCOMPARE(rig->dialogs.size(), 1);
    QCOMPARE(readFile(ver.rf_signal_demo_file), QByteArray("user's own"));
    QFile::remove(root_copy);

    // Found nowhere: the failure box.
    trigger(demoItem(2));
    // The user's own file in the working folder is not taken as the demo, so the failure box
    // appears.
    QCOMPARE(rig->boxes.size(), 1);
    QCOMPARE(rig->boxes[0].info, en(SEE_HELP_FILE_FAIL_STR));
}

// Installed, the working folder is the tool's hidden data folder: the demo
// archive is never copied there unasked. The dialog starts in the
// documents folder; the success message names the full path and offers
// the file manager.
void TestMenuCtrl::demoExportInstalled() {
    const Version ver;
    const QString root_copy = Fun::getRealPath(localRes(ver.rf_signal_demo_file));
    QVERIFY(writeFile(root_copy, "PK rssi demo"));
    QTemporaryDir user;
    const QByteArray old_home = qgetenv("HOME");
    const QByteArray old_config = qgetenv("XDG_CONFIG_HOME");
    // HOME points at a temporary user, so the dialog's documents folder is user/Documents.
    qputenv("HOME", user.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", user.filePath(QStringLiteral("config")).toUtf8());
    const QString docs = user.filePath(QStringLiteral("Documents"));
    QVERIFY(QDir().mkpath(docs));
    start();
    // Setting self_mode to 2 selects the installed behaviour described above.
    menu().self_mode = 2;
    const QString chosen = docs + QStringLiteral("/demo.zip");
    rig->dialog_answers << chosen;
    rig->box_yes = true;
    trigger(demoItem(2));
    QCOMPARE(rig->dialogs.size(), 1);
    QCOMPARE(rig->dialogs[0].start, docs + QLatin1Char('/') + ver.rf_signal_demo_file);
    QTRY_COMPARE(readFile(chosen), QByteArray("PK rssi demo"));
    QTRY_COMPARE(rig->boxes.size(), 1);
    QCOMPARE(rig->boxes[0].text, chosen);
    QCOMPARE(rig->boxes[0].info, en(OUTPUT_SHOW_ASK_STR));
    QTRY_VERIFY(rig->fileManagerLog().contains(QStringLiteral("array:string:") +
                                               QUrl::fromLocalFile(chosen).toString(QUrl::FullyEncoded)));
    // Nothing is written into the working folder.
    QVERIFY(!QFile::exists(ver.rf_signal_demo_file));
    qputenv("HOME", old_home);
    if (old_config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old_config);
    QFile::remove(root_copy);
}

void TestMenuCtrl::downloadPages() {
    start();
    trigger(demoItem(1));
    trigger(demoItem(3));
    QTRY_COMPARE(rig->openerLog().size(), 2);
    QStringList got = rig->openerLog();
    // Sorted because the two opens can finish in either order.
    got.sort();
    QCOMPARE(got, (QStringList{QStringLiteral("https://www.lumiqor.com/download/1741/"),
                               QStringLiteral("https://www.lumiqor.com/download/1749/")}));
}

void TestMenuCtrl::openUrlOnlyHttps_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://www.lumiqor.com/download/1741/" << true;
    // Only https with a host is passed to the opener: http, file URLs, option-like text and an
    // https URL without a host are all refused.
    QTest::newRow("http") << "http://www.lumiqor.com/download/1741/" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("option-like") << "--help" << false;
    QTest::newRow("no host") << "https:///x" << false;
}

void TestMenuCtrl::openUrlOnlyHttps() {
    QFETCH(QString, url);
    QFETCH(bool, opened);
    // The rig's stubs record opener calls without opening a window.
    MenuRig stubs;
    QCOMPARE(platform::openUrl(url), opened);
    if (opened)
        QTRY_COMPARE(stubs.openerLog(), QStringList{url});
    // A short wait lets a late, unwanted open still reach the log before it is counted.
    QTest::qWait(50);
    QCOMPARE(stubs.openerLog().size(), opened ? 1 : 0);
}

void TestMenuCtrl::fileManagerFallsBackToFolder() {
    MenuRig stubs;
    stubs.setFileManager(0, 1);
    QVERIFY(writeFile(QStringLiteral("a b/x.zip"), "x"));
    // The opener receives the folder a b as an absolute path, blank included.
    QVERIFY(platform::showInFileManager(QStringLiteral("a b/x.zip")));
    QTRY_COMPARE(stubs.openerLog(), QStringList{QDir::current().absoluteFilePath(QStringLiteral("a b"))});
    // For a missing file the call returns false.
    QVERIFY(!platform::showInFileManager(QStringLiteral("a b/missing.zip")));
}

// Creates the application and runs every slot; init and cleanup wrap each test function and each
// data row.
QTEST_MAIN(TestMenuCtrl)
#include "test_menu_ctrl.moc"

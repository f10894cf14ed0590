// The menus: building them per tab and language, and dispatching their
// entries by position.
#include "main_face/menu_ctrl.h"

#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/main_dlg.h"
#include "res/icon.h"
#include "version/version.h"

#include <QAction>
#include <QDebug>
#include <QHash>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QThread>

namespace {
// Standard pixmaps of the application style (QStyle::StandardPixmap).
constexpr int kStdInfo = 9;        // SP_MessageBoxInformation
constexpr int kStdDetailView = 33; // SP_FileDialogDetailedView
constexpr int kStdOpen = 42;       // SP_DialogOpenButton
constexpr int kStdSave = 43;       // SP_DialogSaveButton
constexpr int kStdArrowDown = 51;  // SP_ArrowDown
constexpr int kStdArrowRight = 53; // SP_ArrowRight
constexpr int kStdReload = 59;     // SP_BrowserReload

QString str(int id) {
    return gol.language->getStr(id);
}

// The tool's images are decoded once; the menus are rebuilt on every
// language change.
QIcon ownIcon(int id) {
    // A process-wide cache keyed by icon id. While gol.icon is null an empty icon is returned and
    // nothing is cached, so a later call still loads the real image.
    static QHash<int, QIcon> cache;
    if (!gol.icon)
        return QIcon();
    auto it = cache.find(id);
    if (it == cache.end())
        it = cache.insert(id, gol.icon->getIcon(id));
    return *it;
}
} // namespace

MenuCtrl::MenuCtrl(MainDlg* main, QMenuBar* bar)
    : QObject(main), parent(main), menubar(bar), self_mode(Fun::checkSelfMode()) {
    if (gol.version) {
        // Without gol.version both strings stay empty.
        update_url = gol.version->update_http_url;
        version = gol.version->calcVersionStr();
    }
    if (parent && menubar)
        initMenu();
}

MenuCtrl::~MenuCtrl() {
    // A running copy queues its finishing call to this object, so the thread is joined before the
    // object goes away.
    if (copy_thread)
        copy_thread->wait();
}

void MenuCtrl::initMenu() {
    // This call order is the menus' order on the bar.
    initFileMenu();
    initViewMenu();
    initSettingMenu();
    initHelpMenu();
}

void MenuCtrl::initFileMenu() {
    file_bar = menubar->addMenu(str(FILE_STR));
    initFileMenuList();
}

// fileProcessTrigger dispatches on the position in file_items, so the order of each tab's
// additions is its command order.
QAction* MenuCtrl::addFileItem(int text_id, const QIcon& icon) {
    QAction* action = file_bar->addAction(icon, str(text_id));
    file_items.append(action);
    return action;
}

void MenuCtrl::initRfTestFaceFileMenu() {
    addFileItem(RF_OPEN_CONFIG_STR, FunUi::getQtStdIcon(kStdOpen));
    addFileItem(RF_SAVE_CONFIG_STR, FunUi::getQtStdIcon(kStdSave));
}

void MenuCtrl::initRfSingFaceFileMenu() {
    addFileItem(OPEN_SING_CFG_STR, FunUi::getQtStdIcon(kStdOpen));
    addFileItem(SAVE_SING_CFG_STR, FunUi::getQtStdIcon(kStdSave));
}

void MenuCtrl::initPinoutFaceFileMenu() {
    addFileItem(OPEN_PINOUT_CFG_STR, FunUi::getQtStdIcon(kStdOpen));
    addFileItem(SAVE_PINOUT_CFG_STR, FunUi::getQtStdIcon(kStdSave));
    file_bar->addSeparator();
    // Only the pinout tab has entries 2 and 3; the separator is not put in file_items.
    addFileItem(OUTPUT_PINOUT_CFG_STR, ownIcon(ICON_PDF_ID));
    addFileItem(OVERLAY_OUT_PUT_STR, ownIcon(ICON_DATA_FILE_ICO_ID));
}

void MenuCtrl::initDfuFaceFileMenu() {
    addFileItem(DFU_OPEN_CONFIG_STR, FunUi::getQtStdIcon(kStdOpen));
    addFileItem(DFU_SAVE_CONFIG_STR, FunUi::getQtStdIcon(kStdSave));
}

void MenuCtrl::initFileMenuList() {
    file_items.clear();
    // Any index other than 0 to 3 leaves the File menu empty and its signal unconnected.
    switch (face_idx) {
    case 0:
        initRfTestFaceFileMenu();
        break;
    case 1:
        initRfSingFaceFileMenu();
        break;
    case 2:
        initPinoutFaceFileMenu();
        break;
    case 3:
        initDfuFaceFileMenu();
        break;
    default:
        return;
    }
    // Every tab built above adds at least two entries, so positions 0 and 1 exist here.
    file_items.at(0)->setShortcut(QKeySequence::Open);
    file_items.at(1)->setShortcut(QKeySequence::Save);
    // The connection is kept so setFaceChanged can drop it before a rebuild; a second connection
    // would dispatch each entry twice.
    file_connection = connect(file_bar, &QMenu::triggered, this, &MenuCtrl::fileProcessTrigger);
}

void MenuCtrl::initViewMenu() {
    view_bar = menubar->addMenu(str(VIEW_FUN_STR));
    view_items.clear();
    const int current = gol.language->getIntModel();
    // viewProcessTrigger takes an entry's position as the language model, so this list's order
    // must match the model numbers: the entry at position n is set as model n.
    for (int model : {int(LGM_CN), int(LGM_EN)}) {
        QAction* action = view_bar->addAction(LanguageModelStr::getModeStr(model));
        if (model == current)
            action->setIcon(ownIcon(ICON_SEL_ID));
        view_items.append(action);
    }
    connect(view_bar, &QMenu::triggered, this, &MenuCtrl::viewProcessTrigger);
}

void MenuCtrl::initSettingMenu() {
    setting_bar = menubar->addMenu(str(SETTING_STR));
    // One entry only, so settingsProcessTrigger acts just at position 0.
    setting_items = {setting_bar->addAction(ownIcon(ICON_SETTING_ICO_ID), str(SETTING_CFG_OPTION_STR))};
    connect(setting_bar, &QMenu::triggered, this, &MenuCtrl::settingsProcessTrigger);
}

QMenu* MenuCtrl::addDemoMenu(int text_id, void (MenuCtrl::*on_export)(), void (MenuCtrl::*on_download)()) {
    QMenu* menu = help_bar->addMenu(FunUi::getQtStdIcon(kStdDetailView), str(text_id));
    QAction* out = menu->addAction(FunUi::getQtStdIcon(kStdArrowRight), str(EXPORT_STR));
    QAction* down = menu->addAction(FunUi::getQtStdIcon(kStdArrowDown), str(DOWNLOAD_STR));
    connect(out, &QAction::triggered, this, on_export);
    connect(down, &QAction::triggered, this, on_download);
    demo_items << out << down;
    return menu;
}

void MenuCtrl::initHelpMenu() {
    help_bar = menubar->addMenu(str(HELP_FUN_STR));
    demo_items.clear();
    QAction* guide = help_bar->addAction(ownIcon(ICON_HELP_FILE_ICO_ID), str(SEE_HELP_FILE_STR));
    guide->setShortcut(QKeySequence::HelpContents);
    help_bar->addSeparator();
    addDemoMenu(RF_TEST_DEMO_OUTPUT_STR, &MenuCtrl::dealOutputRfTestDemoFile,
                &MenuCtrl::dealDownloadRfTestDemoFile);
    addDemoMenu(RF_SiGNAL_DEMO_OUTPUT_STR, &MenuCtrl::dealOutputRfSingDemoFile,
                &MenuCtrl::dealDownloadRfSingDemoFile);
    help_bar->addSeparator();
    QAction* update = help_bar->addAction(FunUi::getQtStdIcon(kStdReload), str(CHECK_UPDATE_STR));
    help_bar->addSeparator();
    QAction* about = help_bar->addAction(FunUi::getQtStdIcon(kStdInfo), str(SEE_ABORT_STR));
    // This order fixes helpProcessTrigger's cases: 0 opens the guide, 1 checks for updates, 2
    // shows About.
    help_items = {guide, update, about};
    connect(help_bar, &QMenu::triggered, this, &MenuCtrl::helpProcessTrigger);
}

bool MenuCtrl::setFaceChanged(int index) {
    // False for the tab already shown, for a negative index or when no menus exist; an index above
    // 3 is taken and empties the File menu.
    if (index == face_idx || index < 0 || !file_bar)
        return false;
    face_idx = index;
    // A failed disconnect is only logged; the menu is rebuilt in any case.
    if (file_connection && !disconnect(file_connection))
        qWarning() << "File menu: could not disconnect its triggered signal";
    file_connection = {};
    file_items.clear();
    // QMenu::clear deletes the actions the menu owns, so file_items is emptied first and never
    // holds pointers to deleted actions.
    file_bar->clear();
    initFileMenuList();
    return true;
}

void MenuCtrl::clearMenus() {
    menubar->clear();
    // The menus are the bar's children; clear() only takes their entries
    // off the bar.
    for (QMenu* menu : {file_bar, view_bar, setting_bar, help_bar})
        if (menu)
            menu->deleteLater();
    // The pointers are nulled at once, though deletion waits for the event loop.
    file_bar = view_bar = setting_bar = help_bar = nullptr;
    // No disconnect is needed: Qt drops a connection when its sender menu is deleted.
    file_connection = {};
    file_items.clear();
    view_items.clear();
    setting_items.clear();
    help_items.clear();
    demo_items.clear();
}

void MenuCtrl::reflashView() {
    if (!menubar)
        return;
    // Rebuilt from scratch so every text is read again in the new language.
    clearMenus();
    initMenu();
    // The main window then refreshes its own texts.
    if (parent)
        parent->reflashView();
}

void MenuCtrl::fileProcessTrigger(QAction* action) {
    const QString title = action->text();
    // An action not in file_items gives -1 and does nothing; positions 2 and 3 exist only on the
    // pinout tab.
    switch (file_items.indexOf(action)) {
    case 0:
        openFaceConfig(title);
        break;
    case 1:
        saveFaceConfig(title);
        break;
    case 2:
        outputPinoutConfig(title);
        break;
    case 3:
        outputPinoutOverlayFile(title);
        break;
    default:
        break;
    }
}

void MenuCtrl::viewProcessTrigger(QAction* action) {
    const int model = view_items.indexOf(action);
    // Picking the language already in use does nothing.
    if (model < 0 || model == gol.language->getIntModel())
        return;
    gol.language->setModel(model);
    // The entry that was triggered belongs to the menus being rebuilt: the
    // rebuild waits until its signal has returned.
    QMetaObject::invokeMethod(this, &MenuCtrl::reflashView, Qt::QueuedConnection);
}

void MenuCtrl::settingsProcessTrigger(QAction* action) {
    if (setting_items.indexOf(action) == 0 && parent)
        parent->viewOptionDlg();
}

void MenuCtrl::helpProcessTrigger(QAction* action) {
    switch (help_items.indexOf(action)) {
    case 0:
        dealSeeHelp();
        break;
    case 1:
        dealCheckUpdate();
        break;
    case 2:
        if (parent)
            parent->setViewAbout();
        break;
    default:
        break; // the demo submenus' entries have their own handlers
    }
}

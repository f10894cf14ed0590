/*
 * Builds the main window and routes its work. setupUi lays out four tab pages, the constructor
 * puts one panel in each, and a 500 ms timer then runs waitFaceViewAfterRun. That step restores
 * the saved tab, connects the signals and creates the menu. Requests for message boxes and status
 * text travel as signals, so their slots run on the GUI thread. A tab change saves the index and
 * re-initialises and refreshes that tab's panel. Every way of closing goes through closeDown,
 * which acts only once.
 */
#include "main_face/main_dlg.h"

#include "about/about_dlg.h"
#include "main_face/update_menu.h"
#include "update/version_update.h"

#include "config/config.h"
#include "dfu/dfu_face_dlg.h"
#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/menu_ctrl.h"
#include "pinout/pointout_dlg.h"
#include "platform/platform.h"
#include "res/font.h"
#include "res/icon.h"
#include "rf_signal_collection/rf_signal_collection_dlg.h"
#include "rf_test/rf_test_dlg.h"
#include "settings/config_option_dlg.h"
#include "version/version.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

namespace {
// Times New Roman at the given point size, used for the window, the tabs and the menu bar.
QFont timesFont(int points) {
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(points);
    return font;
}

// Adds a tab page with a zero-spacing horizontal layout and hands that layout back through the
// layout argument, so the caller can put a panel in it.
QWidget* makeTabPage(QTabWidget* tabs, const char* name, const char* layout_name, QHBoxLayout** layout,
                     const QString& text) {
    auto* page = new QWidget(tabs);
    page->setObjectName(QLatin1String(name));
    *layout = new QHBoxLayout(page);
    (*layout)->setObjectName(QLatin1String(layout_name));
    (*layout)->setContentsMargins(0, 2, 0, 0);
    (*layout)->setSpacing(0);
    tabs->addTab(page, text);
    return page;
}
} // namespace

void Ui_MainWindow::setupUi(QMainWindow* window) {
    window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(900, 600);
    window->setMinimumSize(700, 600);
    window->setBaseSize(800, 651);
    window->setFont(timesFont(10));
    window->setCursor(Qt::ArrowCursor);
    window->setIconSize(QSize(40, 40));
    window->setContextMenuPolicy(Qt::NoContextMenu);

    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    centralwidget->setMinimumSize(700, 550);
    auto* outer = new QVBoxLayout(centralwidget);
    outer->setContentsMargins(0, 5, 0, 0);
    outer->setSpacing(0);

    auto* tab_layout = new QVBoxLayout();
    tab_layout->setObjectName(QStringLiteral("tabWidgetLayout"));
    tab_layout->setContentsMargins(5, 2, 5, 0);
    mainTabWidget = new QTabWidget(centralwidget);
    mainTabWidget->setObjectName(QStringLiteral("mainTabWidget"));
    mainTabWidget->setFont(timesFont(12));
    // The tab look goes on the bar alone, before any panel exists: a style
    // sheet on the tab widget would re-polish every widget of the four
    // panels. Document mode draws the pages without a frame.
    mainTabWidget->tabBar()->setStyleSheet(Font::tab_widget_content);
    mainTabWidget->setDocumentMode(true);
    rfTestTab = makeTabPage(mainTabWidget, "rfTestTab", "rfTestTabLayout", &rfTestTabLayout,
                            QString::fromUtf8(u8"RF 测试"));
    rfSignalCollectionTab = makeTabPage(mainTabWidget, "rfSignalCollectionTab", "rfSignalCollectionTabLayout",
                                        &rfSignalCollectionTabLayout, QString::fromUtf8(u8"RF 信号采集"));
    pinoutTab = makeTabPage(mainTabWidget, "pinoutTab", "pinoutTabLayout", &pinoutTabLayout,
                            QString::fromUtf8(u8"PIN 脚配置"));
    dfuTab = makeTabPage(mainTabWidget, "dfuTab", "dfuTabLayout", &dfuTabLayout,
                         QString::fromUtf8(u8"设备固件升级"));
    tab_layout->addWidget(mainTabWidget);
    outer->addLayout(tab_layout);

    statusLabel = new QLabel(centralwidget);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setMinimumHeight(24);
    statusLabel->setMaximumHeight(24);
    statusLabel->setStyleSheet(QStringLiteral("background-color: rgb(0, 85, 255);"));
    outer->addWidget(statusLabel);
    window->setCentralWidget(centralwidget);

    menubar = new QMenuBar(window);
    menubar->setObjectName(QStringLiteral("menubar"));
    menubar->setGeometry(0, 0, 900, 25);
    menubar->setFont(timesFont(10));
    menubar->setCursor(Qt::PointingHandCursor);
    window->setMenuBar(menubar);
}

MainDlg::MainDlg(QWidget* parent) : QMainWindow(parent) {
    // Registered so that a MsgCallback can travel through queued signal connections from worker
    // threads.
    qRegisterMetaType<MsgCallback>("MsgCallback");
    ui.setupUi(this);

    // When the current screen is known, the window takes 60% of it, centred; on a 1920x1080 screen
    // it is 1152x648 at 384,216 plus the screen's origin.
    if (std::optional<QRect> screen = FunUi::getCurrentScreenRect()) {
        const int w = static_cast<int>(0.6 * screen->width());
        const int h = static_cast<int>(0.6 * screen->height());
        setGeometry(screen->left() + (screen->width() - w) / 2, screen->top() + (screen->height() - h) / 2, w,
                    h);
    }
    setWindowTitle(gol.version->tool_name);
    setContextMenuPolicy(Qt::NoContextMenu);
    // gol.icon is null unless guiInit ran, and the window then gets no icon.
    if (gol.icon)
        setWindowIcon(gol.icon->getIcon(ICON_LOGO_ID));

    rf_test_face = new RfTestDlg(this);
    ui.rfTestTabLayout->addWidget(rf_test_face);
    rf_signal_collection_face = new RfSignalCollectionDlg(this);
    ui.rfSignalCollectionTabLayout->addWidget(rf_signal_collection_face);
    pinout_face = new PointoutDlg(this);
    ui.pinoutTabLayout->addWidget(pinout_face);
    dfu_face = new DfuFaceDlg(this);
    ui.dfuTabLayout->addWidget(dfu_face);

    // Published only after all four panels exist, so code reaching the window through gol.main_dlg
    // finds them set.
    gol.main_dlg = this;
    exit_flag = false;
    // The rest of start-up runs from the event loop 500 ms later; startup_done becomes true when
    // it has finished.
    QTimer::singleShot(500, this, &MainDlg::waitFaceViewAfterRun);
}

MainDlg::~MainDlg() {
    // Joins every update thread before the window they report to goes.
    version_update.reset();
    setUpdateDlgClose();
    // Cleared only if it still points here.
    if (gol.main_dlg == this)
        gol.main_dlg = nullptr;
}

void MainDlg::waitFaceViewAfterRun() {
    // Connected before any panel is set up, so status requests made during that set-up reach the
    // label.
    connect(this, &MainDlg::status_view_changed, this, &MainDlg::viewStatus);
    // A missing "MAIN_FACE_VIEW" setting opens the first tab.
    main_face_view_idx = gol.face_cfg->getIntCfg(QStringLiteral("MAIN_FACE_VIEW")).value_or(0);
    // Set before currentChanged is connected, so restoring the tab neither saves the index again
    // nor runs setMainFaceChange.
    ui.mainTabWidget->setCurrentIndex(main_face_view_idx);
    setMainFaceTabView(main_face_view_idx);
    connect(ui.mainTabWidget, &QTabWidget::currentChanged, this, &MainDlg::setMainFaceChange);
    connect(this, &MainDlg::main_table_selected, ui.mainTabWidget, &QTabWidget::setCurrentIndex);
    connect(this, &MainDlg::about_view, this, &MainDlg::viewAbout);
    connect(this, &MainDlg::option_dlg_view, this, &MainDlg::viewOptionDlg);
    menu_ctrl = new MenuCtrl(this, ui.menubar);
    menu_ctrl->setFaceChanged(main_face_view_idx);
    connect(this, &MainDlg::message_box_view, this, &MainDlg::onMessageBoxView);
    reflashTabView();
    setChildFaceReflashView();
    startUpdateCheck();
    startup_done = true;
}

void MainDlg::onMessageBoxView(const QString& title, int mode, int icon, const QString& text,
                               const QString& info, MsgCallback callback, QWidget* parent) {
    setMessageView(title, mode, icon, text, info, std::move(callback), parent);
}

bool MainDlg::setMessageView(const QString& title, int mode, int icon, const QString& text,
                             const QString& info, MsgCallback callback, QWidget* parent) {
    QMessageBox box(parent ? parent : this);
    if (gol.icon)
        box.setWindowIcon(gol.icon->getIcon(ICON_LOGO_ID));
    box.setWindowTitle(title);
    // QMessageBox::Icon runs from 0 (NoIcon) to 4 (Question), so any other code falls back to no
    // icon.
    box.setIcon(static_cast<QMessageBox::Icon>(icon >= 0 && icon <= 4 ? icon : 0));
    if (!text.isEmpty())
        box.setText(text);
    if (!info.isEmpty())
        box.setInformativeText(info);
    // Mode 1 asks Yes/No and counts Yes as the positive answer. Mode 2 offers Ok/Cancel and every
    // other mode offers Ok alone; both of these count Ok.
    QMessageBox::StandardButton yes = QMessageBox::Ok;
    if (mode == 1) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        yes = QMessageBox::Yes;
    } else if (mode == 2) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // Runs after setStandardButtons, which creates the buttons whose texts are set here.
    translateMessageBoxButtons(&box);
    // With a runner set, the button it returns takes the place of the one exec would return.
    const int clicked = box_runner ? box_runner(&box) : box.exec();
    const bool result = clicked == yes;
    // An exception thrown by the callback is caught and dropped, and the result is still returned.
    if (callback) {
        try {
            callback(result);
        } catch (...) {
        }
    }
    return result;
}

void MainDlg::setToMessageView(const QString& title, int mode, int icon, const QString& text,
                               const QString& info, MsgCallback callback, QWidget* parent) {
    // When called from another thread, the signal is queued to the GUI thread. Before
    // waitFaceViewAfterRun connects it, the signal reaches no slot and no box appears.
    Q_EMIT message_box_view(title, mode, icon, text, info, std::move(callback), parent);
}

QColor MainDlg::statusColor(int code) {
    switch (code) {
    case 1:
        return QColor(0, 200, 0);
    case 2:
        return QColor(200, 0, 0);
    case 3:
        return QColor(0, 255, 255);
    case 4:
        return QColor(255, 100, 0);
    default:
        return QColor(255, 255, 255);
    }
}

void MainDlg::viewStatus(int code, const QString& text) {
    const QColor c = statusColor(code);
    // The text gets a leading space and the colour for the code; code 2, for example, writes it in
    // red, 200,0,0.
    ui.statusLabel->setText(
        Font::formatHtml(QStringLiteral(" ") + text, 4, Rgb{c.red(), c.green(), c.blue()}, true));
}

void MainDlg::setStatusView(int code, const QString& text) {
    // Goes through a signal, so a call from a worker thread updates the label on the GUI thread.
    Q_EMIT status_view_changed(code, text);
}

void MainDlg::reflashTabView() {
    // Tab texts in tab order 0..3, taken from the current language.
    const int ids[] = {RF_TEST_STR, RF_SIGNAL_COLLECTION_STR, PINOUT_CONFIG_STR, DFU_FACE_STR};
    for (int i = 0; i < 4; ++i)
        ui.mainTabWidget->setTabText(i, gol.language->getStr(ids[i]));
}

void MainDlg::reflashView() {
    reflashTabView();
    reflashChildFaceView();
}

void MainDlg::reflashChildFaceView() {
    // Only the panel on the current tab is refreshed.
    switch (main_face_view_idx) {
    case 0:
        rf_test_face->reflashView();
        break;
    case 1:
        rf_signal_collection_face->reflashView();
        break;
    case 2:
        pinout_face->reflashView();
        break;
    case 3:
        dfu_face->reflashFaceView();
        break;
    default:
        break;
    }
}

void MainDlg::setChildFaceReflashView() {
    switch (main_face_view_idx) {
    case 0:
        rf_test_face->initFaceView();
        break;
    case 1:
        rf_signal_collection_face->initFaceView();
        break;
    case 2:
        pinout_face->initFaceView();
        break;
    case 3:
        dfu_face->setReflashFaceView();
        break;
    default:
        break;
    }
}

// Tabs 2 and 3 clear the status line with an empty white text; on tabs 0 and 1 the panel sets it.
void MainDlg::setMainFaceTabView(int index) {
    switch (index) {
    case 0:
        rf_test_face->setToCurrentFaceView();
        break;
    case 1:
        rf_signal_collection_face->setStatusView();
        break;
    case 2:
    case 3:
        viewStatus();
        break;
    default:
        break;
    }
}

// The index is stored first because the panel calls below choose their panel by
// main_face_view_idx.
void MainDlg::setMainFaceChange(int index) {
    main_face_view_idx = index;
    gol.face_cfg->setIntCfgValue(QStringLiteral("MAIN_FACE_VIEW"), index);
    // Guarded because the tab signal is connected before the menu controller is created.
    if (menu_ctrl)
        menu_ctrl->setFaceChanged(index);
    setChildFaceReflashView();
    setMainFaceTabView(index);
    reflashChildFaceView();
}

void MainDlg::viewAbout() {
    auto* about = new AboutDlg(this);
    // The dialog deletes itself on close, so each opening makes a new one.
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->show();
}

void MainDlg::setViewAbout() {
    Q_EMIT about_view();
}

void MainDlg::viewOptionDlg() {
    if (!option_face)
        option_face = new ConfigOptionDlg(this, pinout_face);
    option_face->showDlg();
}

void MainDlg::closeEvent(QCloseEvent* event) {
    closeDown();
    event->accept();
}

void MainDlg::closeDown() {
    // Whichever of closeEvent, aboutToQuit or quitFromSystem comes first does the work; the later
    // calls return here.
    if (closed_down)
        return;
    closed_down = true;
    if (version_update)
        version_update->abort();
    rf_signal_collection_face->closeStopCollection();
    // A set exit_flag skips writing the settings file.
    if (!exit_flag)
        gol.face_cfg->saveConfg();
}

void MainDlg::followSystemQuit() {
    // The int given to the handler is ignored, so every quit request is handled the same way.
    platform::onQuitRequest(this, [this](int) { quitFromSystem(); });
    // The session manager ends the session: the same close, then the end.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { quitFromSystem(); });
    // Whatever else ends the event loop still closes down properly.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainDlg::closeDown);
}

void MainDlg::quitFromSystem() {
    close();
    closeDown(); // when the window was never shown, close() may not reach closeEvent
    QCoreApplication::quit();
}

void MainDlg::setExit(bool flag) {
    exit_flag = flag;
    if (!flag)
        gol.face_cfg->saveConfg();
    // std::_Exit ends the process without running destructors or atexit handlers, so closeDown and
    // the destructor never run; the settings are written just above when flag is false.
    std::_Exit(0);
}

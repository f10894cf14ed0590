#pragma once
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class MainDlg;
class QAction;
class QMenu;
class QMenuBar;
class QThread;

// The main window's menu bar: File (the current tab's configuration file and,
// on the pinout tab, its exports), View (language), Settings and Help. Each
// menu dispatches by the position of the triggered entry in its list. All on
// the GUI thread.
class MenuCtrl : public QObject {
    Q_OBJECT
public:
    MenuCtrl(MainDlg* parent, QMenuBar* menubar);
    ~MenuCtrl() override;

    MainDlg* parent = nullptr;
    QMenuBar* menubar = nullptr;
    int face_idx = 0;
    QMenu* file_bar = nullptr;
    QList<QAction*> file_items;
    QMenu* view_bar = nullptr;
    QList<QAction*> view_items;
    QMenu* setting_bar = nullptr;
    QList<QAction*> setting_items;
    QMenu* help_bar = nullptr;
    // The three direct entries: user guide, check update, About.
    QList<QAction*> help_items;
    // Export and download of the two demo archives (submenus of Help).
    QList<QAction*> demo_items;
    // Folders of the last opened and saved configuration file; empty until
    // first used. Shared by all tabs, kept for the run.
    QString open_cfg_dir;
    QString save_cfg_dir;
    QString update_url;
    QString version;
    // The form the tool runs in (Fun::checkSelfMode, taken at start); in
    // the installed form (2) exported files go where the user sees them.
    int self_mode = 0;

    void initMenu();
    void initFileMenu();
    void initFileMenuList();
    void initViewMenu();
    void initSettingMenu();
    void initHelpMenu();
    bool setFaceChanged(int index);
    void reflashView();
    // Takes every menu off the bar.
    void clearMenus();

    void fileProcessTrigger(QAction* action);
    void viewProcessTrigger(QAction* action);
    void settingsProcessTrigger(QAction* action);
    void helpProcessTrigger(QAction* action);

    bool openFaceConfigBeforeCheck();
    void openFaceConfig(const QString& title);
    void saveFaceConfig(const QString& title);
    void outputPinoutConfig(const QString& title);
    void outputPinoutOverlayFile(const QString& title);

    void dealSeeHelp();
    void outputFile(const QString& source, const QString& file_name, const QString& ext);
    void dealOutputRfTestDemoFile();
    void dealOutputRfSingDemoFile();
    void dealDownloadRfTestDemoFile();
    void dealDownloadRfSingDemoFile();
    // The Help menu's update check; the self-update fills it.
    void dealCheckUpdate();

    // Save dialog default names, by tab.
    static QString defaultFileName(int tab);
    // The ".ini" rule of the save dialog: the name as chosen when its
    // extension is "ini" in any case, else with ".ini" appended.
    static QString withIniSuffix(const QString& path);
    // The ".zip" rule of the demo export: appended only to a name without
    // any extension.
    static QString withZipSuffix(const QString& path, const QString& ext);
    // The maker's download page of a demo archive.
    static QString downloadPageUrl(const QString& page_path);

private:
    QAction* addFileItem(int text_id, const QIcon& icon);
    void initRfTestFaceFileMenu();
    void initRfSingFaceFileMenu();
    void initPinoutFaceFileMenu();
    void initDfuFaceFileMenu();
    QMenu* addDemoMenu(int text_id, void (MenuCtrl::*on_export)(), void (MenuCtrl::*on_download)());
    void showBox(const QString& title, int icon, const QString& text, const QString& info);
    // Asks before a file whose name the tool completed replaces another one.
    bool confirmReplace(const QString& title, const QString& path);
    QString saveDialog(const QString& filter_ext, const QString& name, const QString& title,
                       const QString& start);

    // Copies a delivered file through a temporary file off the GUI thread
    // (archives run to megabytes and the copy is synced to disk); done gets
    // the result on the GUI thread. One copy at a time.
    void copyInBackground(const QString& from, const QString& to, std::function<void(bool)> done);

    QMetaObject::Connection file_connection;
    std::unique_ptr<QThread> copy_thread;
};

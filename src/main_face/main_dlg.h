#pragma once
#include "main_face/main_requests.h"
#include <QMainWindow>

#include <QMutex>
#include <QPointer>

#include <memory>

class QLabel;
class QTabWidget;
class QHBoxLayout;
class RfTestDlg;
class RfSignalCollectionDlg;
class PointoutDlg;
class DfuFaceDlg;
class MenuCtrl;
class ConfigOptionDlg;
class VersionUpdate;
class UpdateProgressDlg;
class UpdateMenuFlow;

// The widget tree of the main window, built in code with the form's object
// names.
struct Ui_MainWindow {
    QWidget* centralwidget = nullptr;
    QTabWidget* mainTabWidget = nullptr;
    QWidget* rfTestTab = nullptr;
    QWidget* rfSignalCollectionTab = nullptr;
    QWidget* pinoutTab = nullptr;
    QWidget* dfuTab = nullptr;
    QHBoxLayout* rfTestTabLayout = nullptr;
    QHBoxLayout* rfSignalCollectionTabLayout = nullptr;
    QHBoxLayout* pinoutTabLayout = nullptr;
    QHBoxLayout* dfuTabLayout = nullptr;
    QLabel* statusLabel = nullptr;
    QMenuBar* menubar = nullptr;
    void setupUi(QMainWindow* window);
};

// The main window: four tool panels as tabs, a status line and the menu bar.
// setToMessageView and setStatusView may be called from any thread.
class MainDlg : public QMainWindow {
    Q_OBJECT
public:
    explicit MainDlg(QWidget* parent = nullptr);
    ~MainDlg() override;

    RfTestDlg* rf_test_face = nullptr;
    RfSignalCollectionDlg* rf_signal_collection_face = nullptr;
    PointoutDlg* pinout_face = nullptr;
    DfuFaceDlg* dfu_face = nullptr;
    int main_face_view_idx = 0;
    // The menu bar controller; exists from the deferred start-up step on.
    MenuCtrl* menu_ctrl = nullptr;
    // The options dialog, made at its first opening and reused.
    ConfigOptionDlg* option_face = nullptr;
    bool exit_flag = false;

    Ui_MainWindow ui;

    void waitFaceViewAfterRun();
    bool setMessageView(const QString& title, int mode = 1, int icon = 0, const QString& text = QString(),
                        const QString& info = QString(), MsgCallback callback = {},
                        QWidget* parent = nullptr);
    void setToMessageView(const QString& title, int mode, int icon, const QString& text = QString(),
                          const QString& info = QString(), MsgCallback callback = {},
                          QWidget* parent = nullptr);
    void viewStatus(int code = 0, const QString& text = QString());
    void setStatusView(int code = 0, const QString& text = QString());
    // Colour of the status text for a code: 1 green, 2 red, 3 cyan, 4 orange,
    // anything else white.
    static QColor statusColor(int code);

    void reflashTabView();
    void reflashView();
    void reflashChildFaceView();
    void setChildFaceReflashView();
    void setMainFaceTabView(int index);
    void setMainFaceChange(int index);
    void viewAbout();
    void setViewAbout();
    void viewOptionDlg();
    // Lets the system end the tool the way closing the window does: on
    // termination, hang-up (logout) or interrupt and on the session
    // manager's request the window closes (a running collection stopped,
    // the settings written) and the application quits.
    void followSystemQuit();
    // Closes the window and ends the event loop; what followSystemQuit runs.
    void quitFromSystem();
    // Ends the process at once; with true the settings file is not written.
    [[noreturn]] void setExit(bool flag = false);
    // Self-update. The *View operations run on the GUI thread; the others
    // may be called from any thread.
    std::unique_ptr<VersionUpdate> version_update;
    std::unique_ptr<UpdateMenuFlow> update_menu;
    void askVersionUpdate(const QString& name);
    void versionUpdateAskView(const QString& name);
    void viewUpdateDlg(const QString& title, const QString& message);
    void setUpdateDlgView(const QString& title, const QString& message);
    void setUpdateDlgClose();
    void setUpdateDlgProgressView(qint64 maximum, qint64 current);
    void setUpdatedDlgTitleView(const QString& title);
    void setUpdatedDlgMegView(const QString& message);
    void versionUpdateProgressView(qint64 total, qint64 so_far);
    void versionUpdateResult(bool result);
    void updateProgressOver(bool result, int show_result);
    void versionUpdateResultView(bool result);
    // The Help menu's check-update entry.
    void dealCheckUpdate();
    UpdateProgressDlg* updateFace() const { return update_face; }

    // Test hook: whether the deferred start-up step has run.
    bool startupDone() const { return startup_done; }
    // Test hook: answers message boxes instead of showing them. Gets the box
    // and returns the clicked standard button.
    using BoxRunner = std::function<int(class QMessageBox*)>;
    void setMessageBoxRunner(BoxRunner runner) { box_runner = std::move(runner); }

Q_SIGNALS:
    void about_view();
    void message_box_view(const QString& title, int mode, int icon, const QString& text, const QString& info,
                          MsgCallback callback, QWidget* parent);
    void version_updated(const QString& version);
    void update_progress_show(const QString& title, const QString& message);
    void update_progress_over(bool result, int show_result);
    void status_view_changed(int code, const QString& text);
    void main_table_selected(int index);
    void option_dlg_view();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onMessageBoxView(const QString& title, int mode, int icon, const QString& text, const QString& info,
                          MsgCallback callback, QWidget* parent);
    void startUpdateCheck();
    // What closing the window does, once: update work aborted, a running
    // collection stopped, the settings written.
    void closeDown();
    bool closed_down = false;
    void showUpdateFailed(const QString& title, int icon);
    bool startup_done = false;
    BoxRunner box_runner;
    // Guards update_face against workers reporting while it is replaced.
    mutable QMutex update_face_mutex;
    UpdateProgressDlg* update_face = nullptr;
};

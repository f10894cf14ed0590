#pragma once
#include <QWidget>

#include <QPair>

#include <functional>
#include <memory>

#include "pinout/pinout_model.h"

class PinoutListDlg;
class PinoutConfigDlg;
class PinoutPaintDlg;
class Splitter;

// The pinout tab: owns the pin library and the selection model and keeps
// its three panes (group list, mode and configuration, chip drawing) in
// step. Every change passes through here, is stored at once and is pushed
// to the panes that did not make it.
class PointoutDlg : public QWidget {
    Q_OBJECT
public:
    explicit PointoutDlg(QWidget* parent = nullptr);
    ~PointoutDlg() override;

    // Duties towards the main window.
    void initFaceView();
    void reflashView();
    int loadConfigFromFile(const QString& path);
    bool saveConfigToFile(const QString& path);
    // Exports of the File menu: [1 written, 0 cancelled, -1 failed; path].
    QPair<int, QString> savePinoutPdfFile(const QString& title);
    QPair<int, QString> savePinoutOverlayFile(const QString& title);
    bool savePinoutReport(const QString& path);
    bool savePinoutOverlayToFile(const QString& path);
    void setStatusView(const QString& txt, int color = 0);

    // Calls from the panes.
    void setChipTypeChanged(int idx);
    void setChipSelectGroupChanged(int idx);
    void setExpandConfigSizesView();
    void configPinSelectUpdated(int idx, const QString& fun);
    void paintPinSelectionUpdated(int idx, const QString& fun);
    void configPinConfigUpdated(int idx, const GroupCfg& cfg);

    bool pinSelectUpdated(int idx, const QString& fun);
    void setChildFaceResetView();
    void setResetView();
    void resourceUpdated();
    bool undoPinSelect();
    bool redoPinSelect();

    void setSpliterDefaultView();
    // Pane widths [list, configuration, drawing] for a total width.
    static QList<int> defaultPaneWidths(int total);
    // The configuration pane opened to a third of the total, when collapsed.
    static QList<int> expandConfigWidths(const QList<int>& sizes);

    // Runs a library folder search on a worker thread and returns when it
    // is done; meanwhile the tab is disabled under a busy cursor and the
    // window keeps painting (user input waits).
    void runBusy(const std::function<void()>& job);

    PinoutModel& model() { return *pinout_model; }
    PinoutLibCtrl& libCtrl() { return *pinout_lib_ctrl; }
    bool initDone() const { return init_done; }

    PinoutListDlg* list_dlg = nullptr;
    PinoutConfigDlg* config_dlg = nullptr;
    PinoutPaintDlg* paint_dlg = nullptr;
    Splitter* splitter = nullptr;

signals:
    void resoure_updated();

private:
    void pushSelectionToViews(bool to_config);
    // The group list's colours, icons and their reasons, from the model.
    void showGroupStates();
    QStringList groupSearchTexts() const;

    QPair<int, QString> saveExport(const QString& title, const QString& suffix, QString* own_dir,
                                   const QString& other_dir, const QString& offered,
                                   const std::function<bool(const QString&)>& write);
    // Folders of the last PDF and overlay exports, for this run only.
    QString last_pdf_dir;
    QString last_overlay_dir;

    std::unique_ptr<PinoutLibCtrl> pinout_lib_ctrl;
    std::unique_ptr<PinoutModel> pinout_model;
    bool init_done = false;
    int applied_language = -1;
};

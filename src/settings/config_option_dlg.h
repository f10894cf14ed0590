#pragma once
#include <QDialog>

class QHBoxLayout;
class QListWidget;
class QStackedWidget;
class PinoutSettingDlg;

struct Ui_configOptionFace {
    QHBoxLayout* configOptionFaceLayout = nullptr;
    void setupUi(QDialog* dialog);
};

// The options dialog: a list of option pages beside the stack of pages. One
// page: the pinout resource library folder.
class ConfigOptionDlg : public QDialog {
    Q_OBJECT
public:
    // reload_target: the pinout panel (see PinoutSettingDlg).
    explicit ConfigOptionDlg(QWidget* parent = nullptr, QObject* reload_target = nullptr);

    void initUi();
    void resetListWidgetView();
    void reflashView();
    void showDlg();

    // Width of the page list for its widest text (at least 60); the entry
    // height is a third of it.
    static int listWidth(int widest_text);

    Ui_configOptionFace ui;
    QListWidget* list_widget = nullptr;
    QStackedWidget* stack_widget = nullptr;
    PinoutSettingDlg* pinout_setting = nullptr;

private:
    QObject* reload_target = nullptr;
};

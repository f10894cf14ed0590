#pragma once
#include <QWidget>

class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

struct Ui_pinoutSettingWidget {
    QVBoxLayout* pinoutSettingWidgetLayout = nullptr;
    QGroupBox* resGroupBox = nullptr;
    QHBoxLayout* resGroupBoxLayout = nullptr;
    QLineEdit* resPathLineEdit = nullptr;
    QPushButton* resLoadBt = nullptr;
    QHBoxLayout* settingFunLayout = nullptr;
    QPushButton* setDefaultBt = nullptr;
    QPushButton* reloadBt = nullptr;
    void setupUi(QWidget* widget);
};

// The options page that chooses the folder of the chip resource library
// ("CHIP_RES_DIR", stored relative to the working folder, shown absolute) and
// asks the pinout tab to load it again.
class PinoutSettingDlg : public QWidget {
    Q_OBJECT
public:
    // reload_target: the pinout panel, whose resoure_updated signal the
    // reload button emits.
    explicit PinoutSettingDlg(QWidget* parent = nullptr, QObject* reload_target = nullptr);

    void reflashView();
    void setResPathView();
    void loadBtClicked();
    void setDefaultBtClicked();
    void reloadBtClicked();
    // The stored form of a chosen folder: relative to the working folder
    // where one exists.
    static QString storedForm(const QString& folder);

    Ui_pinoutSettingWidget ui;
    QString res_path;

private:
    void storeResPath(const QString& path);
    QObject* reload_target = nullptr;
};

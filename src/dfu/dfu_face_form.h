/*
 * Declares the widget pointers of the firmware download tab and forward-declares the Qt widget
 * classes, so files including it need not pull in their headers. Every pointer starts as nullptr,
 * so none may be dereferenced before setupUi has run.
 */
#pragma once
class QWidget;
class QHBoxLayout;
class QVBoxLayout;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QComboBox;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;

// The widget tree of the firmware download tab, built in code with the
// form's object names. The panel replaces the two combo boxes later.
struct Ui_dfuFace {
    QVBoxLayout* mainLayout = nullptr;
    QGroupBox* usbSettingBox = nullptr;
    QGridLayout* usbGridLayout = nullptr;
    QHBoxLayout* usbIdLayout = nullptr;
    QHBoxLayout* usbDeviceLayout = nullptr;
    QLabel* usbVidlabel = nullptr;
    QLineEdit* usbVidLineEdit = nullptr;
    QLabel* usbPidLabel = nullptr;
    QLineEdit* usbPidLineEdit = nullptr;
    QLabel* usbFilterLabel = nullptr;
    QLineEdit* usbFilterLineEdit = nullptr;
    QLabel* devBuffSizeLabel = nullptr;
    QComboBox* devBuffSizeCBox = nullptr;
    QLabel* bytesLabel = nullptr;
    QLabel* usbDeviceLabel = nullptr;
    QComboBox* usbDeviceCBox = nullptr;
    QLabel* transWaitLabel = nullptr;
    QLineEdit* transWaitLineEdit = nullptr;
    QLabel* msLabel = nullptr;

    // The program group: a path field, a button beside it and a list widget.
    QGroupBox* programGBox = nullptr;
    QLineEdit* programPathLineEdit = nullptr;
    QPushButton* loadProgramBt = nullptr;
    QListWidget* programInfoListWidget = nullptr;

    QGroupBox* funGroupBox = nullptr;
    QPushButton* getVersionBt = nullptr;
    QPushButton* restartDeviceBt = nullptr;
    QPushButton* outputDfuExeBt = nullptr;
    QCheckBox* selOutCheckBox = nullptr;
    QLabel* outExeTitleLabel = nullptr;
    QLineEdit* outExeTitleLineEdit = nullptr;

    // Qt makes radio buttons with the same parent exclusive by default, so these two act as one
    // choice.
    QRadioButton* restartRadioButton = nullptr;
    QRadioButton* exitDldRadioButton = nullptr;
    QLabel* updateRetLabel = nullptr;
    QPushButton* startUpdateBt = nullptr;
    QPlainTextEdit* plainTextEdit = nullptr;
    QProgressBar* progressBar = nullptr;

    // Must be called before any member above is used, since each starts null.
    void setupUi(QWidget* form);
};

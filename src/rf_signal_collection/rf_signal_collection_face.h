#pragma once
class QWidget;
class QHBoxLayout;
class QVBoxLayout;
class QGridLayout;
class QGroupBox;
class QLabel;
class QComboBox;
class QPushButton;
class QScrollArea;

// The widget tree of the RF signal collection tab, built in code with the
// form's object names: chart column on the left, settings column on the
// right. The panel replaces some combo boxes with the custom ones later.
struct Ui_rfSignalCollection {
    QHBoxLayout* mainLayout = nullptr;
    QVBoxLayout* matplotLayout = nullptr;
    QScrollArea* settingScrollArea = nullptr;
    QWidget* settingWidget = nullptr;
    QVBoxLayout* settingLayout = nullptr;

    QGroupBox* portGroupBox = nullptr;
    QGridLayout* portGridLayout = nullptr;
    QLabel* portNumLabel = nullptr;
    QComboBox* portNumCBox = nullptr;
    QLabel* portRateLabel = nullptr;
    QComboBox* portRateCBox = nullptr;
    QLabel* portChcekBitLabel = nullptr;
    QComboBox* portCheckBitCBox = nullptr;
    QLabel* portDataBitLabel = nullptr;
    QComboBox* portDataBitCBox = nullptr;
    QLabel* portStopBitLabel = nullptr;
    QComboBox* portStopBitCBox = nullptr;
    QPushButton* portCtrlButton = nullptr;

    QGroupBox* collectionGBox = nullptr;
    QGroupBox* channelGroupBox = nullptr;
    QHBoxLayout* channelLayout = nullptr;
    QComboBox* startChCBox = nullptr;
    QComboBox* endChCBox = nullptr;
    QGroupBox* chScanTimeGroupBox = nullptr;
    QVBoxLayout* chScanTimeLayout = nullptr;
    QComboBox* chTimeComboBox = nullptr;
    QGroupBox* maxRssiGroupBox = nullptr;
    QVBoxLayout* maxRssiLayout = nullptr;
    QComboBox* maxLastNumCBox = nullptr;
    QGroupBox* rssiRangeGroupBox = nullptr;
    QHBoxLayout* rssiRangeLayout = nullptr;
    QComboBox* minRssiComboBox = nullptr;
    QComboBox* maxRssiComboBox = nullptr;
    QPushButton* collectionCtrlButton = nullptr;

    void setupUi(QWidget* form);
    // Sizes the scrolling settings column to its contents; called again
    // once texts or boxes change its width.
    void fitSettingColumn();
};

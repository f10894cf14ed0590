#pragma once
#include <QString>

class QCheckBox;
class QComboBox;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QVBoxLayout;
class QWidget;

// The widget tree of the RF test tab, built in code with the designer's
// object names. The panel later swaps a few combo boxes for the custom ones
// at the same grid places and fills every text from the view strings; the
// texts set here are only the ones that never change.
struct Ui_rf_face {
    QHBoxLayout* rfFaceLayout = nullptr;
    // The left column scrolls when the tab is lower than the column.
    QScrollArea* rfLeftScrollArea = nullptr;
    QWidget* rfLeftWidget = nullptr;
    QWidget* rfRightWidget = nullptr;

    // Connection pages.
    QTabWidget* conSettingTabWidget = nullptr;
    QWidget* portSettingTab = nullptr;
    QWidget* usbSettingTab = nullptr;
    QGridLayout* portGridLayout = nullptr;
    QLabel* labelPortNum = nullptr;
    QComboBox* portNumCbx = nullptr;
    QLabel* labelPortRate = nullptr;
    QComboBox* portRateCbx = nullptr;
    QLabel* labelPortCkBit = nullptr;
    QComboBox* portCkBitCbx = nullptr;
    QLabel* labelPortDataBit = nullptr;
    QComboBox* portDataBitCbx = nullptr;
    QLabel* labelPortStopBit = nullptr;
    QComboBox* portStopBitCbx = nullptr;
    QPushButton* portOpenCtrlBt = nullptr;
    QGridLayout* usbGridLayout = nullptr;
    QLabel* usbVidLabel = nullptr;
    QLineEdit* usbVidLineEdit = nullptr;
    QLabel* usbPidLabel = nullptr;
    QLineEdit* usbPidLineEdit = nullptr;
    QLabel* usbFilterLabel = nullptr;
    QLineEdit* usbFilterLineEdit = nullptr;
    QLabel* usbDeviceLabel = nullptr;
    QComboBox* usbDevCBox = nullptr;
    QLabel* devVersionLabel = nullptr;
    QPushButton* usbOpenCtrlBt = nullptr;

    // Test pages.
    QTabWidget* rfTestModeTab = nullptr;
    QWidget* rfTxTab = nullptr;
    QWidget* rfRxTab = nullptr;
    QWidget* rfCarrierTab = nullptr;
    QGridLayout* txGridLayout = nullptr;
    QLabel* rfTxFreqLabel = nullptr;
    QComboBox* rfTxChCbx = nullptr;
    QLabel* rfTxDataLenLabel = nullptr;
    QComboBox* rfTxDataLenCbx = nullptr;
    QLabel* rfTxPkPldLabel = nullptr;
    QComboBox* rfTxPayloadCbx = nullptr;
    QLabel* rfTxPhyLabel = nullptr;
    QComboBox* rfTxPhyCbx = nullptr;
    QLabel* rfTxPowerLabel = nullptr;
    QComboBox* rfTxPowCbx = nullptr;
    QLabel* labelTxPackNum = nullptr;
    QLineEdit* rfTxPackNumLEdit = nullptr;
    QLabel* rfTxPknExpLabel = nullptr;
    QLabel* labelTxCont = nullptr;
    QLineEdit* rfTxContLEdit = nullptr;
    QCheckBox* rfTxDevNoRxCkBox = nullptr;
    QPushButton* rfTxStartBt = nullptr;
    QGridLayout* rxGridLayout = nullptr;
    QLabel* rfRxFreqLabel = nullptr;
    QComboBox* rfRxChCbx = nullptr;
    QLabel* rfRxPhylabel = nullptr;
    QComboBox* rfRxPhyCbx = nullptr;
    QLabel* rfRxModuLabel = nullptr;
    QComboBox* rfRxModuIdxCbx = nullptr;
    QPushButton* rfRxReadRxCntBt = nullptr;
    QCheckBox* rfRdRssiCkBox = nullptr;
    QCheckBox* rfRxMegViewCkBox = nullptr;
    QPushButton* rfRxStartBt = nullptr;
    QGridLayout* carrierGridLayout = nullptr;
    QLabel* rfCarrierFreqLabel = nullptr;
    QComboBox* rfCarrierChCbx = nullptr;
    QLabel* rfCarrierPowerLabel = nullptr;
    QComboBox* rfCarrierPowCbx = nullptr;
    QCheckBox* rfCarrierDevNoRptCkBox = nullptr;
    QPushButton* rfCarrierStartBt = nullptr;

    // Logs.
    QTabWidget* rfLogTabWidget = nullptr;
    QWidget* rfTestLogTab = nullptr;
    QPlainTextEdit* rfTestLogPTE = nullptr;
    QWidget* rfTranLogTab = nullptr;
    QPlainTextEdit* rfTranLogPTE = nullptr;

    void setupUi(QDialog* rf_face);

    // Keeps the left column as wide as its widest page needs (texts change

    // with the language), plus room for the scroll bar.

    void fitLeftColumn();

private:
    void setupConnection(QWidget* parent, QVBoxLayout* column);
    void setupSerialPage();
    void setupUsbPage();
    void setupTestPages(QWidget* parent, QVBoxLayout* column);
    void setupTxPage();
    void setupRxPage();
    void setupCarrierPage();
    void setupLogs(QWidget* parent);
};

#pragma once
#include "combox/extended_combobox.h"
#include "combox/my_qcombobox.h"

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
// object names. The port, device and test boxes are built as the custom
// kinds the panel uses, once; the panel fills every text from the view
// strings, the texts set here are only the ones that never change.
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
    MyQComboBox* portNumCbx = nullptr;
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
    MyQComboBox* usbDevCBox = nullptr;
    QLabel* devVersionLabel = nullptr;
    QPushButton* usbOpenCtrlBt = nullptr;

    // Test pages.
    QTabWidget* rfTestModeTab = nullptr;
    QWidget* rfTxTab = nullptr;
    QWidget* rfRxTab = nullptr;
    QWidget* rfCarrierTab = nullptr;
    QGridLayout* txGridLayout = nullptr;
    QLabel* rfTxFreqLabel = nullptr;
    ExtendedComboBox* rfTxChCbx = nullptr;
    QLabel* rfTxDataLenLabel = nullptr;
    ExtendedComboBox* rfTxDataLenCbx = nullptr;
    QLabel* rfTxPkPldLabel = nullptr;
    MyQComboBox* rfTxPayloadCbx = nullptr;
    QLabel* rfTxPhyLabel = nullptr;
    MyQComboBox* rfTxPhyCbx = nullptr;
    QLabel* rfTxPowerLabel = nullptr;
    ExtendedComboBox* rfTxPowCbx = nullptr;
    QLabel* labelTxPackNum = nullptr;
    QLineEdit* rfTxPackNumLEdit = nullptr;
    QLabel* rfTxPknExpLabel = nullptr;
    QLabel* labelTxCont = nullptr;
    QLineEdit* rfTxContLEdit = nullptr;
    QCheckBox* rfTxDevNoRxCkBox = nullptr;
    QPushButton* rfTxStartBt = nullptr;
    QGridLayout* rxGridLayout = nullptr;
    QLabel* rfRxFreqLabel = nullptr;
    ExtendedComboBox* rfRxChCbx = nullptr;
    QLabel* rfRxPhylabel = nullptr;
    MyQComboBox* rfRxPhyCbx = nullptr;
    QLabel* rfRxModuLabel = nullptr;
    MyQComboBox* rfRxModuIdxCbx = nullptr;
    QPushButton* rfRxReadRxCntBt = nullptr;
    QCheckBox* rfRdRssiCkBox = nullptr;
    QCheckBox* rfRxMegViewCkBox = nullptr;
    QPushButton* rfRxStartBt = nullptr;
    QGridLayout* carrierGridLayout = nullptr;
    QLabel* rfCarrierFreqLabel = nullptr;
    ExtendedComboBox* rfCarrierChCbx = nullptr;
    QLabel* rfCarrierPowerLabel = nullptr;
    ExtendedComboBox* rfCarrierPowCbx = nullptr;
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

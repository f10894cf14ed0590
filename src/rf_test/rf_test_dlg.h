#pragma once
#include "rf_test/hci_capture.h"
#include "rf_test/rf_test_form.h"
#include "rf_test/rf_test_host.h"

#include <QDialog>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class ExtendedComboBox;
class HidBackend;
class HidDeviceControl;
class MyQComboBox;
class QPlainTextEdit;
class RfCarrierTest;
class RfLogBuffer;
class RfRxTest;
class RfSweepPage;
class RfTxTest;
class SerialPortCtrl;
class Splitter;

// The panel's copy of its stored choices (the RF test keys of the settings
// store); every change is written back to the store at once.
struct RfTestState {
    QString serial_port;
    int serial_baud = 115200;
    int serial_parity = 0;
    int serial_data_bits = 3;
    int serial_stop_bits = 0;
    int con_face = 0;
    int usb_vid = 0x046D;
    int usb_pid = 0xC077;
    QString usb_filter;
    QString usb_device;
    int test_face = 0;
    int tx_ch = 0;
    int tx_dlen = 37;
    int tx_payload = 0;
    int tx_phy = 0;
    int tx_pow = 0;
    int tx_pkn = 1000;
    int tx_tcont = 1;
    int tx_dev_rpt_md = 0;
    int carrier_ch = 1;
    int carrier_pow = 0;
    int carrier_rpt_md = 0;
    int rx_ch = 0;
    int rx_phy = 0;
    int rx_modu = 0;
    int rx_rd_rssi = 1;
    int rx_log_view_mode = 1;
};

// The RF test tab: connection (serial port or USB HID), device identity, the
// transmitter, receiver and carrier test pages, and the two logs. It owns the
// links and the three runners, and is the runners' host: they reach the
// widgets only through the queued signals below.
class RfTestDlg : public QDialog, public Ui_rf_face, public RfTestHost {
    Q_OBJECT
public:
    explicit RfTestDlg(QWidget* parent = nullptr);
    ~RfTestDlg() override;

    // Duties toward the main window.
    void initFaceView();
    void reflashView();
    void setToCurrentFaceView();
    void setStatusView(bool lose = false);

    // Runner host (any thread).
    void clearRxBuffer() override;
    bool sendData(const QByteArray& datas) override;
    RfReadResult readData(int dlen, double timeout_s = 1.0) override;
    void setToLogView(const QString& text, int mode = 0) override;
    void setToTranLogView(const QString& text, int mode = 0) override;
    void setStopTxTest(bool result = false) override;
    void setStopCarrierTest(bool result = false) override;
    void setRxStopTest(bool result = false) override;
    // Keeps the packets of the transfer log for a btsnoop capture.
    void captureHci(const QByteArray& packet, bool received, int first) override;

    // File menu.
    bool checkAllowOpen() const;
    int openFromConfigFile(const QString& path);
    bool saveToConfigFile(const QString& path) const;
    void resetFaceSelectView();

    // Test-ended views and enabling rules (GUI thread).
    void setTxTestOverView(bool result);
    void setCarrierTestOverView(bool result);
    void setRxStopTestView(bool result);
    void setRfTestEnable();

    // Log views (GUI thread). Entries are batched for speed; flushLogs shows
    // every pending entry now.
    void setLogView(const QString& text, int mode = 0);
    void setTranLogView(const QString& text, int mode = 0);
    void flushLogs();
    // Writes the log file; returns the path written (".txt" added when
    // missing), empty when it could not be written.
    QString writeLogFile(const QString& path) const;
    void saveLogFile();
    // The HCI packets of the transfer log as a btsnoop capture; returns the
    // path written (".btsnoop" added when the name has no suffix), empty
    // when it could not be written.
    QString writeBtsnoopFile(const QString& path) const;
    void saveBtsnoopFile();
    const HciCapture& hciCapture() const { return hci_capture; }

    // Serial and USB actions (GUI thread).
    void portOpenCtrl();
    void usbOpenCtrl();
    void findPortView();
    void findUsbView();
    void setSerialDisconnect();

    // Seams and inspection for tests and the benchmark.
    // The USB backend used by the next initFaceView (nullptr: hidapi).
    void setUsbBackend(std::shared_ptr<HidBackend> backend);
    bool isSerialOpen() const { return serial_open.load(); }
    bool isUsbOpen() const { return usb_open.load(); }
    bool isTxRunning() const { return tx_running; }
    bool isRxRunning() const { return rx_running; }
    bool isCarrierRunning() const { return carrier_running; }
    int statusCode() const { return status_code; }
    QString statusText() const { return status_text; }
    const RfTestState& state() const { return st; }
    QString devVersionText() const { return dev_version; }
    QString devMacText() const { return dev_mac; }
    QString devPairMacText() const { return dev_pair_mac; }
    QStringList listedPortDevices() const { return port_devices; }
    SerialPortCtrl* serialCtrl() const { return serial_ctrl.get(); }
    HidDeviceControl* usbCtrl() const { return usb_ctrl.get(); }
    RfTxTest* txTest() const { return rf_tx_test_ctrl.get(); }
    RfRxTest* rxTest() const { return rf_rx_test_ctrl.get(); }
    RfCarrierTest* carrierTest() const { return rf_carrier_test_ctrl.get(); }
    RfSweepPage* sweepPage() const { return sweep_page; }
    std::shared_ptr<HidBackend> usbBackend() const { return usb_backend; }
    // Index of the Sweep page among the test pages.
    static constexpr int kSweepPageIndex = 3;
    // Whether a saved log file is opened with its associated application.
    bool open_log_after_save = true;

Q_SIGNALS:
    void rf_test_serial_disconnected();
    void rf_tx_test_overed(bool result);
    void rf_carrier_test_overed(bool result);
    void rf_rx_test_overed(bool result);
    void rf_test_log_view(const QString& text, int mode);
    void rf_test_tran_log_view(const QString& text, int mode);
    // Every message box the panel asks for; shown by the main window when
    // there is one.
    void message_requested(const QString& title, const QString& text, const QString& info);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Start-up pieces.
    void readConfigState();
    void applyStateToRunners();
    void initSplitter();
    void initSerialPage();
    void initUsbPage();
    void initTestPages();
    void initLogs();
    void initSweepPage();
    void connectTestHandlers();
    void reflashConnectionTexts();
    void reflashTestTexts();

    // Serial page.
    void setSelPortNum();
    void setSerialBaudSelect();
    void onPortNumChanged(int idx);
    // Takes the listed device at idx as the link's port and stores it.
    void usePortDevice(int idx);
    void onPortRateChanged(int idx);
    void onPortRateEdited(const QString& text);
    // Hands a rate to the link and stores it.
    void useBaudRate(int rate);
    void onParityChanged(int idx);
    void onDataBitsChanged(int idx);
    void onStopBitsChanged(int idx);
    void dealSerialDisconnect();
    void setSerialOpenView();
    void setPortBoxesEnabled(bool enabled);

    // USB page.
    void onVidPidChanged(QLineEdit* edit, bool finished);
    void onUsbFilterChanged();
    void onUsbDeviceChanged(int idx);
    void setUsbEditsView();
    void setUsbDevBoxSelection(const QStringList& names);
    void setUsbOpenView();
    void setDevVersionView();
    // Reads version, MAC and pair MAC; on failure returns the failing step's
    // text, else an empty text.
    QString getUsdDeviceInfo();

    // Connection mode and both links.
    void onConFaceChanged(int idx);
    void stopAllTestsView();
    // After a link closed: a runner thread cut off in a long wait (a counted
    // test waits minutes for its end report) would hold the command step
    // lock and block the next test on a reopened link, so its wait is cut
    // short and the thread joined.
    void abortRunners();
    void clearLogs();
    void showMessage(const QString& title, const QString& text, const QString& info);
    bool linkOpen() const { return serial_open.load() || usb_open.load(); }
    // False for a runner thread that started before the current link was
    // opened, so that a test cut off by a close never talks to a link opened
    // later.
    bool linkCallAllowed() const;
    // Transfer log entry for a serial receive buffer that overflowed.
    static QString rxOverflowEntry(qint64 dropped);

    // Test pages.
    void onTestFaceChanged(int idx);
    void onTestBoxChanged(const char* key, int* field, int idx);
    void onPacketsEdited();
    void onTestTimesEdited();
    void onTxStartClicked();
    void onRxStartClicked();
    void onCarrierStartClicked();
    void setStartButtonView(QPushButton* button, bool running, bool counted);
    void setAllStartButtonsView();
    void setLogContextMenu(QPlainTextEdit* log, const QPoint& pos);
    void setBoxIndex(QComboBox* box, int idx);
    // Shows the stored serial parameters and hands them to the link.
    void viewSerialParams();
    // Shows the stored choices of the three test pages.
    void viewTestSelections();
    // The custom boxes take the designer box's current height; a box on a
    // page never shown yet has none, so it gets its natural height first.
    static QComboBox* sizedTemplate(QComboBox* box);

    std::shared_ptr<HidBackend> usb_backend;
    std::unique_ptr<SerialPortCtrl> serial_ctrl;
    std::unique_ptr<HidDeviceControl> usb_ctrl;
    // Declared after the links: the runners go first, while the links they
    // use still exist.
    std::unique_ptr<RfTxTest> rf_tx_test_ctrl;
    std::unique_ptr<RfCarrierTest> rf_carrier_test_ctrl;
    std::unique_ptr<RfRxTest> rf_rx_test_ctrl;

    RfTestState st;
    HciCapture hci_capture;
    bool inited = false;
    int last_language = -1;
    std::atomic<bool> serial_open{false};
    std::atomic<bool> usb_open{false};
    std::atomic<int> con_mode{0};
    std::atomic<quint64> link_epoch{0};
    QStringList port_devices;
    bool port_listing = false;
    QString dev_version, dev_mac, dev_pair_mac;
    bool tx_running = false;
    bool carrier_running = false;
    bool rx_running = false;
    int status_code = 0;
    QString status_text;
    QString last_log_dir;

    Splitter* splitter = nullptr;
    MyQComboBox* port_num_box = nullptr;
    MyQComboBox* usb_dev_box = nullptr;
    RfLogBuffer* test_log = nullptr;
    RfLogBuffer* tran_log = nullptr;
    RfSweepPage* sweep_page = nullptr; // a page of rfTestModeTab
};

#pragma once
#include "rf_signal_collection/rf_signal_collection_face.h"
#include "rf_signal_collection/rssi_bar_data.h"
#include "rf_signal_collection/rssi_history.h"

#include <QStringList>
#include <QWidget>
#include <atomic>
#include <memory>

class QTimer;
class SerialPortCtrl;
class RfSignalCollectionContrl;
class RssiCollector;
class RssiChartView;
class RssiWaterfallView;
class QAction;
class MyQComboBox;
class ExtendedComboBox;

// Result of getChannelRangeIdx: the ordered channel range of the panel.
struct ChannelRange {
    int lower = 0;
    int higher = 0;
    int n = 1;
};

// The RF signal collection tab: opens a serial port to the RSSI viewer
// board, runs a collection over a channel range and draws the latest and
// the highest-of-the-last-N RSSI per channel. Polls the port from a 500 ms
// timer on the GUI thread; the port's receive thread only reports a lost
// device.
class RfSignalCollectionDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int SIGNAL_MAX_VAL = RssiBarData::SIGNAL_MAX_VAL;
    static constexpr int SIGNAL_MIN_VAL = RssiBarData::SIGNAL_MIN_VAL;
    static constexpr int SIGNAL_TAIL_CH = RssiBarData::SIGNAL_TAIL_CH;
    static constexpr int SIGNAL_CH_MAX = RssiBarData::SIGNAL_CH_MAX;
    static constexpr int COLLECTION_DATA_TIMES = 500;

    explicit RfSignalCollectionDlg(QWidget* parent = nullptr);
    ~RfSignalCollectionDlg() override;

    // Duties towards the main window.
    void initFaceView();
    void reflashView();
    void setStatusView(bool lose = false);
    void closeStopCollection();
    // Duties towards the File menu.
    bool checkAllowOpen() const { return !port_open; }
    bool saveToConfigFile(const QString& path) const;
    int openFromConfigFile(const QString& path);

    // The user's actions (buttons), public for the menus and tests.
    void portCtrlClicked();
    void collectionCtrlClicked();
    void findPortView();
    // One poll of the collection timer.
    void checkCollection();
    bool setScanRssiToView(const QVector<int>& values);
    void setMatplotView();
    ChannelRange getChannelRangeIdx() const;

    // State, read by tests and the menus.
    bool isPortOpen() const { return port_open; }
    bool isCollecting() const { return collection_state; }
    int dbmRangeMin() const { return dbm_range_min; }
    int dbmRangeMax() const { return dbm_range_max; }
    int maxRssiNum() const { return max_rssi_num; }
    RssiBarData::Heights barHeights() const { return bars.snapshot(); }
    const RfSignalCollectionContrl* protocol() const { return protocol_ctrl.get(); }
    SerialPortCtrl* serialPort() const { return serial.get(); }
    RssiChartView* chartView() const { return chart; }
    RssiWaterfallView* waterfallView() const { return waterfall; }
    QAction* waterfallAction() const { return waterfall_action; }
    QAction* csvAction() const { return csv_action; }
    const RssiHistory& scanHistory() const { return scan_history; }
    // Writes the collected scans as CSV; false when the file cannot be written.
    bool writeScansCsv(const QString& path) const;
    void saveScansCsv();
    const Ui_rfSignalCollection& form() const { return ui; }
    // The last status line written (colour code and text).
    int statusCode() const { return status_code; }
    QString statusText() const { return status_text; }

Q_SIGNALS:
    void matplot_updated_view();
    void collection_serial_disconnected();

private:
    // Start-up pieces.
    void replaceBoxes();
    void readSettings();
    void initPortBoxes();
    void setPortBoxesView();
    void initCollectionBoxes();
    void setCollectionBoxesView();
    void reflashTexts();
    void setPortButtonView();
    void setCollectionButtonView();
    void viewStatus(int code, const QString& text);

    // Port boxes.
    void setSelPortNum();
    void onPortSelected(int idx);
    void setSerialBaudSelect();
    void onRateActivated(int idx);
    void onRateEdited(const QString& text);
    void onParityChanged(int idx);
    void onDataBitsChanged(int idx);
    void onStopBitsChanged(int idx);
    void setPortBoxesEnabled(bool on);
    void showOpenFailure();

    // Collection boxes.
    void onStartChChanged(int idx);
    void onEndChChanged(int idx);
    void applyChannelRange();
    void onChTimeChanged(int idx);
    void onMaxNumChanged(int idx);
    void onMinRssiChanged(int idx);
    void onMaxRssiChanged(int idx);

    // Collection control.
    bool sendStopCmd();
    bool startCollection();
    void setCollectionStopped();
    void setCollectionBoxesEnabled(bool on);
    void initHistoryView();
    void dealSerialDisconnect();
    void onSerialDisconnectd();

    Ui_rfSignalCollection ui;
    MyQComboBox* port_num_box = nullptr;
    ExtendedComboBox* start_box = nullptr;
    ExtendedComboBox* end_box = nullptr;
    ExtendedComboBox* time_box = nullptr;
    ExtendedComboBox* max_num_box = nullptr;
    ExtendedComboBox* min_rssi_box = nullptr;
    ExtendedComboBox* max_rssi_box = nullptr;
    RssiChartView* chart = nullptr;
    RssiWaterfallView* waterfall = nullptr;
    QAction* waterfall_action = nullptr;
    QAction* csv_action = nullptr;
    QTimer* collection_timer = nullptr;

    std::unique_ptr<SerialPortCtrl> serial;
    std::unique_ptr<RfSignalCollectionContrl> protocol_ctrl;
    std::unique_ptr<RssiCollector> collector;

    std::atomic<bool> port_open{false};
    QStringList port_number;
    QStringList port_list;
    QString port_select;
    int port_rate = 115200;
    int port_parity_idx = 0;
    int port_data_bits_idx = 3;
    int port_stop_bits_idx = 0;
    bool collection_state = false;
    int collection_start_idx = 0;
    int collection_end_idx = SIGNAL_TAIL_CH;
    int once_channel_time = 0;
    int max_rssi_num = 30;
    int dbm_range_min = -110;
    int dbm_range_max = -20;
    RssiBarData bars; // temp_rssi_datas, matplot_y_cur, matplot_y_max and their lock
    RssiHistory scan_history;
    QStringList matplot_x_val;
    QStringList matplot_bar_color;

    bool init_done = false;
    bool listing = false; // index changes while listing ports are no choice
    bool filling = false; // index changes while filling boxes are no choice
    int applied_language = -1;
    int status_code = 0;
    QString status_text;
};

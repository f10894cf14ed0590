#pragma once
#include "rf_cli/rf_cli_options.h"
#include "rf_cli/rf_per_sweep.h"
#include "rf_test/rf_sweep_settings.h"
#include "serial_port/hid_backend.h"

#include <QElapsedTimer>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;
class RfSweepChart;
class RfSweepRun;
class RfTestDlg;

// One entry of the sweep's board lists: every serial port and every USB HID
// device the tab can see.
struct RfSweepLink {
    QString key;   // stored choice: "serial:DEVICE" or "hid:NAME"
    QString label; // what the list shows
    RfLinkSpec endpoint;
};

// The label of a USB HID device in the board lists.
QString rfSweepHidLabel(const HidDeviceInfo& info);

// The RF test tab's Sweep page: a packet error rate sweep over channels and
// PHYs between a transmitter and a receiver board, run by the same engine as
// lmq-rf per. The page (settings, Start/Stop, progress, verdict) sits among
// the test pages; its results (chart and table) take the place of the logs
// while the page is shown. Settings are kept in RfSweepSettings' file.
// The results view and the board lists come when the page first shows
// (ensureResultsView); the page itself is built at once, as the tab's
// column is as wide as its widest page.
class RfSweepPage : public QWidget {
    Q_OBJECT
public:
    // results_parent: where the results view goes (the tab's right column,
    // added to its layout hidden).
    RfSweepPage(RfTestDlg* dlg, QWidget* results_parent);
    ~RfSweepPage() override;

    // Builds the results view and lists the boards, once; until then the
    // results widgets below are null and the board lists empty.
    void ensureResultsView();
    QWidget* resultsView() const { return results; }
    void reflashTexts();
    // Lists the boards afresh and selects the chosen ones where they are
    // listed; a board not chosen, or not listed, leaves its box on its first
    // entry, which asks for one.
    void refreshLinks();
    // Where the settings are read from and written to (tests).
    void setSettingsPath(const QString& path);

    // Start/Stop button; start checks the settings and says what is wrong.
    void onStartClicked();
    bool isRunning() const;
    const QVector<RfPerPoint>& resultPoints() const { return points; }
    int totalPoints() const { return total_points; }
    QString progressText() const;
    QString timeText() const;
    QString verdictText() const;
    // The options a start would use (false with *error for a bad setting).
    bool buildOptions(RfCliOptions* options, QString* error) const;
    const QVector<RfSweepLink>& links() const { return link_items; }

    // The result files: CSV and JSON lines as lmq-rf per writes them, and
    // the run's HCI packets as two btsnoop files (PATH-tx, PATH-rx).
    bool writeCsv(const QString& path, QString* error = nullptr) const;
    bool writeJson(const QString& path, QString* error = nullptr) const;
    QStringList writeBtsnoop(const QString& path) const;

    // Widgets (tests, keyboard order).
    QComboBox* tx_box = nullptr;
    QComboBox* tx_baud_box = nullptr;
    QComboBox* rx_box = nullptr;
    QComboBox* rx_baud_box = nullptr;
    QLineEdit* channels_edit = nullptr;
    QCheckBox* phy_checks[4] = {};
    QSpinBox* packets_spin = nullptr;
    QSpinBox* length_spin = nullptr;
    QComboBox* payload_box = nullptr;
    QSpinBox* power_spin = nullptr;
    QLineEdit* limit_edit = nullptr;
    QPushButton* start_bt = nullptr;
    QLabel* progress_label = nullptr;
    QLabel* time_label = nullptr;
    QLabel* verdict_label = nullptr;
    QComboBox* chart_phy_box = nullptr;
    QPushButton* save_csv_bt = nullptr;
    QPushButton* save_json_bt = nullptr;
    QPushButton* save_snoop_bt = nullptr;
    RfSweepChart* chart = nullptr;
    QTableWidget* table = nullptr;

Q_SIGNALS:
    void runningChanged(bool running);
    void message(const QString& title, const QString& text, const QString& info);

private:
    void buildPage();
    void buildResults(QWidget* parent);
    void loadSettings();
    void storeSettings();
    void fillBaudBox(QComboBox* box, int baud);
    void selectLink(QComboBox* box, const QString& key);
    void onBoardPicked(QComboBox* box, int idx);
    // The listed board a box has chosen, or null.
    const RfSweepLink* chosenLink(const QComboBox* box) const;
    bool chooseBoard(QComboBox* box, QComboBox* baud_box, struct RfSweepBoardChoice* choice) const;
    void setRunningView(bool running);
    void onPointStarted(int index, int total, int channel, int phy);
    void onPointDone(int index, int total, const RfPerPoint& point);
    void onFinished(int end, const QString& message);
    void addTableRow(const RfPerPoint& point);
    void updateChart();
    void updateTime();
    void saveResults(int kind);
    QString limitText() const;

    RfTestDlg* dlg;
    QWidget* results_parent;
    QWidget* results = nullptr;
    RfSweepRun* run = nullptr;
    QTimer* clock = nullptr;
    RfSweepSettings settings;
    QString settings_path;
    QVector<RfSweepLink> link_items;
    QVector<RfPerPoint> points;
    RfCliOptions run_options;
    int total_points = 0;
    int current_index = -1;
    int current_channel = 0;
    int current_phy = 1;
    int end_state = -1; // RfPerSweep::End of the last sweep, -1 none
    QString end_message;
    QElapsedTimer elapsed;
    qint64 elapsed_ms = 0;
    bool loading = false;
    QString last_dir;
};

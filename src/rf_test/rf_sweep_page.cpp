// The Sweep page: board lists, settings, Start/Stop, progress and verdict.
// The results view (chart, table, saves) is in rf_sweep_results.cpp.
#include "rf_test/rf_sweep_page.h"

#include "combox/my_qcombobox.h"
#include "config/config.h"
#include "gol.h"
#include "language/languge.h"
#include "rf_cli/rf_sweep_run.h"
#include "rf_test/hci_commands.h"
#include "rf_test/rf_test_dlg.h"
#include "serial_port/hid_device_control.h"
#include "serial_port/serial_port_ctrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {
// How often the elapsed-time label is refreshed while a sweep runs.
constexpr int kClockMs = 500;
// Checkbox labels in the bit order of settings.phys; box i is PHY number i + 1 in the run options.
const char* const kPhyNames[4] = {"1M", "2M", "S8", "S2"};

QString str(int id) {
    return gol.language->getStr(id);
}

QString clockText(qint64 ms) {
    // Rounded to the nearest second and shown as minutes:seconds, e.g. 125400 ms gives 125 s,
    // shown as 2:05.
    const qint64 s = (ms + 500) / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

QString rfSweepHidLabel(const HidDeviceInfo& info) {
    return QStringLiteral("HID ") + hidDeviceListText(info);
}

RfSweepPage::RfSweepPage(RfTestDlg* d, QWidget* results_parent_)
    : QWidget(nullptr), dlg(d), results_parent(results_parent_) {
    setObjectName(QStringLiteral("rfSweepTab"));
    // The sweep settings file sits in the same folder as the main configuration file.
    settings_path =
        QDir(QFileInfo(gol.face_cfg->fileName()).absolutePath()).filePath(RfSweepSettings::fileName());
    // The sweep runner, parented to the page but deleted in the destructor first.
    run = new RfSweepRun(dlg->usbBackend(), this);
    // Queued connections, so each slot runs on the page's thread whatever thread emits the signal.
    connect(run, &RfSweepRun::pointStarted, this, &RfSweepPage::onPointStarted, Qt::QueuedConnection);
    connect(run, &RfSweepRun::pointDone, this, &RfSweepPage::onPointDone, Qt::QueuedConnection);
    connect(run, &RfSweepRun::finished, this, &RfSweepPage::onFinished, Qt::QueuedConnection);
    clock = new QTimer(this);
    clock->setInterval(kClockMs);
    connect(clock, &QTimer::timeout, this, &RfSweepPage::updateTime);
    // Settings are loaded after the page is built because loadSettings fills its widgets; the
    // results view comes later.
    buildPage();
    loadSettings();
}

void RfSweepPage::ensureResultsView() {
    // Built once, on first use (a Start click calls this first); later calls return at once.
    if (results)
        return;
    buildResults(results_parent);
    results->hide();
    results_parent->layout()->addWidget(results);
    // loading keeps the chart PHY change and the rebuilt board lists from being stored back as
    // user edits.
    loading = true;
    chart_phy_box->setCurrentIndex(settings.chart_phy);
    refreshLinks();
    loading = false;
    // Texts are set only once a language is loaded.
    if (gol.language)
        reflashTexts();
}

RfSweepPage::~RfSweepPage() {
    // The worker ends the test on both boards and closes them before the
    // tab's links go.
    delete run;
}

void RfSweepPage::buildPage() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(3);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    int row = 0;
    // Adds one labelled grid row: the field spans columns 1 and 2 unless a second widget takes
    // column 2. Row order here must match the label ids in reflashTexts.
    auto addRow = [&](QWidget* field, QWidget* second = nullptr) {
        auto* label = new QLabel(this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        if (second) {
            grid->addWidget(field, row, 1);
            grid->addWidget(second, row, 2);
        } else {
            grid->addWidget(field, row, 1, 1, 2);
        }
        ++row;
        return label;
    };
    auto boardRow = [&](QComboBox** box, QComboBox** baud, const char* name) {
        // Listed afresh whenever the list opens, as the tab's port list.
        auto* listed = new MyQComboBox(this);
        connect(listed, &MyQComboBox::clicked, this, &RfSweepPage::refreshLinks);
        *box = listed;
        (*box)->setObjectName(QLatin1String(name));
        (*box)->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        (*box)->setMinimumContentsLength(6);
        *baud = new QComboBox(this);
        (*baud)->setObjectName(QLatin1String(name) + QStringLiteral("Baud"));
        // The baud box sits beside its board box in the same row.
        addRow(*box, *baud);
    };
    boardRow(&tx_box, &tx_baud_box, "rfSweepTxBox");
    boardRow(&rx_box, &rx_baud_box, "rfSweepRxBox");
    channels_edit = new QLineEdit(this);
    channels_edit->setObjectName(QStringLiteral("rfSweepChannelsEdit"));
    addRow(channels_edit);
    auto* phy_row = new QWidget(this);
    auto* phy_layout = new QHBoxLayout(phy_row);
    phy_layout->setContentsMargins(0, 0, 0, 0);
    phy_layout->setSpacing(2);
    for (int i = 0; i < 4; ++i) {
        phy_checks[i] = new QCheckBox(QLatin1String(kPhyNames[i]), phy_row);
        phy_layout->addWidget(phy_checks[i]);
    }
    // The PHY row's label points at the first checkbox, not at the row widget.
    addRow(phy_row)->setBuddy(phy_checks[0]);
    auto spin = [this](int min, int max, const char* name) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QLatin1String(name));
        s->setRange(min, max);
        return s;
    };
    // Packets range 1 to 65535, length 0 to 255, power -45 to 7.
    packets_spin = spin(1, 65535, "rfSweepPacketsSpin");
    addRow(packets_spin);
    length_spin = spin(0, 255, "rfSweepLengthSpin");
    addRow(length_spin);
    payload_box = new QComboBox(this);
    payload_box->setObjectName(QStringLiteral("rfSweepPayloadBox"));
    // The payload is stored and passed on as its list position.
    payload_box->addItems(HciLeTxV2::payload_items);
    addRow(payload_box);
    power_spin = spin(-45, 7, "rfSweepPowerSpin");
    addRow(power_spin);
    limit_edit = new QLineEdit(this);
    limit_edit->setObjectName(QStringLiteral("rfSweepLimitEdit"));
    addRow(limit_edit);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    start_bt = new QPushButton(this);
    start_bt->setObjectName(QStringLiteral("rfSweepStartBt"));
    auto* bt_row = new QHBoxLayout();
    bt_row->addStretch(1);
    bt_row->addWidget(start_bt);
    bt_row->addStretch(1);
    column->addLayout(bt_row);
    // The three status labels stacked below Start, selectable so their texts can be copied.
    for (QLabel** label : {&progress_label, &time_label, &verdict_label}) {
        *label = new QLabel(this);
        (*label)->setWordWrap(true);
        (*label)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(*label);
    }
    progress_label->setObjectName(QStringLiteral("rfSweepProgressLabel"));
    time_label->setObjectName(QStringLiteral("rfSweepTimeLabel"));
    verdict_label->setObjectName(QStringLiteral("rfSweepVerdictLabel"));
    column->addStretch(1);

    connect(start_bt, &QPushButton::clicked, this, &RfSweepPage::onStartClicked);
    // Board picks go through onBoardPicked, which keeps the chosen key; the other fields store all
    // settings when an edit is committed.
    for (QComboBox* box : {tx_box, rx_box})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this, box](int idx) { onBoardPicked(box, idx); });
    // activated fires only on a user's pick, not on the setCurrentText calls of loadSettings.
    for (QComboBox* box : {tx_baud_box, rx_baud_box, payload_box})
        connect(box, qOverload<int>(&QComboBox::activated), this, &RfSweepPage::storeSettings);
    for (QLineEdit* edit : {channels_edit, limit_edit})
        connect(edit, &QLineEdit::editingFinished, this, &RfSweepPage::storeSettings);
    for (QCheckBox* check : phy_checks)
        connect(check, &QCheckBox::toggled, this, &RfSweepPage::storeSettings);
    for (QSpinBox* s : {packets_spin, length_spin, power_spin})
        connect(s, &QSpinBox::editingFinished, this, &RfSweepPage::storeSettings);
}

void RfSweepPage::reflashTexts() {
    // The grid is the first item of the column layout made in buildPage.
    auto* grid = static_cast<QGridLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(0)->layout());
    const int ids[] = {RF_SWEEP_TX_BOARD_STR, RF_SWEEP_RX_BOARD_STR, RF_SWEEP_CHANNELS_STR,
                       RF_SWEEP_PHYS_STR,     RF_SWEEP_PACKETS_STR,  RF_SWEEP_LENGTH_STR,
                       RF_SWEEP_PAYLOAD_STR,  RF_SWEEP_POWER_STR,    RF_SWEEP_LIMIT_STR};
    // One id per grid row, in the order buildPage added the rows; a new row needs its id here at
    // the same position.
    for (int row = 0; row < static_cast<int>(std::size(ids)); ++row)
        static_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget())->setText(str(ids[row]));
    limit_edit->setPlaceholderText(str(RF_SWEEP_NO_LIMIT_STR));
    for (QComboBox* box : {tx_box, rx_box}) {
        // Item 0 is the "choose a board" entry that refreshLinks puts first.
        if (box->count())
            box->setItemText(0, str(RF_SWEEP_CHOOSE_BOARD_STR));
        box->setToolTip(box->currentText());
    }
    progress_label->setText(progressText());
    updateTime();
    verdict_label->setText(verdictText());
    // Before the results view exists only the Start text is set, since the save buttons, table and
    // chart are not built yet.
    if (!results) {
        start_bt->setText(str(RF_SWEEP_START_STR));
        return;
    }
    // Sets Start or Stop, and the enabled states, to match the run.
    setRunningView(isRunning());
    // Results view texts.
    chart_phy_box->parentWidget()
        ->findChild<QLabel*>(QStringLiteral("rfSweepChartPhyLabel"))
        ->setText(str(RF_SWEEP_CHART_PHY_STR));
    save_csv_bt->setText(str(RF_SWEEP_SAVE_CSV_STR));
    save_json_bt->setText(str(RF_SWEEP_SAVE_JSON_STR));
    save_snoop_bt->setText(str(RF_SWEEP_SAVE_BTSNOOP_STR));
    const int cols[] = {RF_SWEEP_COL_CHANNEL_STR, RF_SWEEP_COL_FREQ_STR,     RF_SWEEP_PHYS_STR,
                        RF_SWEEP_COL_SENT_STR,    RF_SWEEP_COL_RECEIVED_STR, RF_SWEEP_COL_PER_STR,
                        RF_SWEEP_COL_RSSI_STR,    RF_SWEEP_COL_RESULT_STR};
    QStringList headers;
    for (int id : cols)
        headers << str(id);
    // The third column is titled PHY whatever the language's text for the PHY row.
    headers[2] = QStringLiteral("PHY");
    table->setHorizontalHeaderLabels(headers);
    updateChart();
}

void RfSweepPage::setSettingsPath(const QString& path) {
    settings_path = path;
    loadSettings();
}

void RfSweepPage::fillBaudBox(QComboBox* box, int baud) {
    // Signals are blocked so rebuilding the list stores nothing.
    const QSignalBlocker blocker(box);
    box->clear();
    // The tab's rates, without the "type your own" entry.
    QStringList rates = SerialPortCtrl::port_baud_items;
    rates.removeLast();
    // A saved rate missing from the list is appended, so setCurrentText below can still show it.
    if (!rates.contains(QString::number(baud)))
        rates << QString::number(baud);
    box->addItems(rates);
    box->setCurrentText(QString::number(baud));
}

void RfSweepPage::loadSettings() {
    // loading stops the signals fired by the setters below from saving half-loaded settings.
    loading = true;
    settings = RfSweepSettings::load(settings_path);
    fillBaudBox(tx_baud_box, settings.tx_baud);
    fillBaudBox(rx_baud_box, settings.rx_baud);
    channels_edit->setText(settings.channels);
    // Bit i of phys checks box i: phys 5 (binary 101) checks 1M and S8.
    for (int i = 0; i < 4; ++i)
        phy_checks[i]->setChecked(settings.phys & (1 << i));
    packets_spin->setValue(settings.packets);
    length_spin->setValue(settings.length);
    payload_box->setCurrentIndex(settings.payload);
    power_spin->setValue(settings.power);
    limit_edit->setText(settings.per_limit);
    // The results view and the board lists may come later (first show).
    if (results) {
        chart_phy_box->setCurrentIndex(settings.chart_phy);
        refreshLinks();
    }
    loading = false;
}

void RfSweepPage::storeSettings() {
    // Skipped while settings load or the lists are rebuilt, so only user edits are saved.
    if (loading)
        return;
    // The board choices are kept as picked (onBoardPicked), also while
    // their boards are not listed.
    settings.tx_baud = tx_baud_box->currentText().toInt();
    settings.rx_baud = rx_baud_box->currentText().toInt();
    settings.channels = channels_edit->text().trimmed();
    // Rebuilt from the checkboxes: 2M and S2 checked give phys 2 + 8 = 10.
    settings.phys = 0;
    for (int i = 0; i < 4; ++i)
        settings.phys |= phy_checks[i]->isChecked() ? (1 << i) : 0;
    settings.packets = packets_spin->value();
    settings.length = length_spin->value();
    settings.payload = payload_box->currentIndex();
    settings.power = power_spin->value();
    settings.per_limit = limit_edit->text().trimmed();
    // The chart PHY is kept as loaded until the results view exists.
    if (results)
        settings.chart_phy = chart_phy_box->currentIndex();
    // Each change writes the whole settings file.
    settings.save(settings_path);
}

void RfSweepPage::refreshLinks() {
    // Serial ports are listed first, then HID devices matching the tab's VID, PID and filter; the
    // "serial:" and "hid:" prefixes keep the two kinds from sharing a key.
    link_items.clear();
    const SerialPortList ports = SerialPortFind::findPortList();
    for (int i = 0; i < ports.devices.size(); ++i) {
        RfSweepLink link;
        link.key = QStringLiteral("serial:") + ports.devices[i];
        // Falls back to the device path when the port has no display name.
        link.label = ports.names.value(i, ports.devices[i]);
        link.endpoint.kind = RfLinkSpec::Serial;
        link.endpoint.port = ports.devices[i];
        link_items.append(link);
    }
    const RfTestState& st = dlg->state();
    // A local control used here only to list the matching HID devices.
    HidDeviceControl usb(static_cast<quint16>(st.usb_vid), static_cast<quint16>(st.usb_pid), st.usb_filter,
                         dlg->usbBackend());
    usb.findUsbDevice();
    for (const HidDeviceInfo& info : usb.list_ctrl.deviceInfos()) {
        const QString name = hidDeviceName(info);
        RfSweepLink link;
        link.key = QStringLiteral("hid:") + name;
        link.label = rfSweepHidLabel(info);
        link.endpoint.kind = RfLinkSpec::Hid;
        link.endpoint.vid = static_cast<quint16>(st.usb_vid);
        link.endpoint.pid = static_cast<quint16>(st.usb_pid);
        link.endpoint.filter = st.usb_filter;
        link.endpoint.device = name;
        link_items.append(link);
    }
    // Both boxes are rebuilt with signals blocked and the saved choices reselected, so a refresh
    // does not change the stored picks.
    for (QComboBox* box : {tx_box, rx_box}) {
        const QSignalBlocker blocker(box);
        box->clear();
        // First entry: no board (QComboBox's own placeholder is not drawn by
        // Qt 5). Picking it drops the choice.
        box->addItem(str(RF_SWEEP_CHOOSE_BOARD_STR), QString());
        for (const RfSweepLink& link : qAsConst(link_items)) {
            box->addItem(link.label, link.key);
            box->setItemData(box->count() - 1, link.label, Qt::ToolTipRole);
        }
    }
    selectLink(tx_box, settings.tx_link);
    selectLink(rx_box, settings.rx_link);
}

void RfSweepPage::selectLink(QComboBox* box, const QString& key) {
    // No stand-in for a board that is not chosen or not listed: the first
    // entry may be any port of the machine, and Start sends test commands.
    // The box shows its "choose" entry until a board is picked.
    const QSignalBlocker blocker(box);
    // An empty key selects the "choose" entry; a key not listed gives findData -1, which max turns
    // into the same entry 0.
    box->setCurrentIndex(key.isEmpty() ? 0 : std::max(0, box->findData(key)));
    // The box is narrower than most board names: the whole one on hover.
    box->setToolTip(box->currentText());
}

const RfSweepLink* RfSweepPage::chosenLink(const QComboBox* box) const {
    // Looked up by key: the "choose" entry's empty key and a key no longer listed both give null.
    const QString key = box->currentData().toString();
    for (const RfSweepLink& link : link_items)
        if (!key.isEmpty() && link.key == key)
            return &link;
    return nullptr;
}

void RfSweepPage::onBoardPicked(QComboBox* box, int idx) {
    box->setToolTip(box->currentText());
    // Skipped while loading so rebuilding the boxes keeps the saved choices; idx -1 comes from a
    // cleared box.
    if (loading || idx < 0)
        return;
    (box == tx_box ? settings.tx_link : settings.rx_link) = box->itemData(idx).toString();
    // Stores the pick; the "choose" entry's empty key drops the choice.
    storeSettings();
}

// Fills the run options from the widgets; on a bad field it returns false with that field's label,
// and its text where there is one, in error.
bool RfSweepPage::buildOptions(RfCliOptions* o, QString* error) const {
    o->command = RfCliOptions::Per;
    if (!RfCli::parseChannels(channels_edit->text().trimmed(), &o->channels)) {
        *error = str(RF_SWEEP_CHANNELS_STR) + QStringLiteral(": ") + channels_edit->text();
        return false;
    }
    o->phys.clear();
    // Checkbox i gives PHY i + 1, so 1M is 1 and S2 is 4.
    for (int i = 0; i < 4; ++i)
        if (phy_checks[i]->isChecked())
            o->phys << i + 1;
    if (o->phys.isEmpty()) {
        *error = str(RF_SWEEP_PHYS_STR);
        return false;
    }
    o->packets = packets_spin->value();
    o->length = length_spin->value();
    o->payload = payload_box->currentIndex();
    o->power = power_spin->value();
    // A sweep always reads the RSSI.
    o->read_rssi = true;
    const QString limit = limit_edit->text().trimmed();
    // -1 means no limit, which an empty field keeps.
    o->max_per = -1.0;
    if (!limit.isEmpty()) {
        bool ok = false;
        const double v = limit.toDouble(&ok);
        // The limit is a PER fraction: 0.05 is taken, 5 is refused as above 1.
        if (!ok || v < 0.0 || v > 1.0) {
            *error = str(RF_SWEEP_LIMIT_STR) + QStringLiteral(": ") + limit;
            return false;
        }
        o->max_per = v;
    }
    return true;
}

// False only when the box has no listed board chosen; otherwise choice gets the link and the box's
// baud.
bool RfSweepPage::chooseBoard(QComboBox* box, QComboBox* baud_box, RfSweepBoardChoice* choice) const {
    const RfSweepLink* link = chosenLink(box);
    if (!link)
        return false;
    choice->link = link->endpoint;
    choice->link.baud = baud_box->currentText().toInt();
    // The tab's open link is lent, not opened a second time.
    RfTestDlg* tab = dlg;
    // borrowed_lost turns true once the tab has closed the link it lent.
    if (choice->link.kind == RfLinkSpec::Serial && tab->isSerialOpen() &&
        tab->serialCtrl()->getPortNum() == choice->link.port) {
        choice->borrowed = tab;
        choice->borrowed_lost = [tab] { return !tab->isSerialOpen(); };
    } else if (choice->link.kind == RfLinkSpec::Hid && tab->isUsbOpen() &&
               tab->usbCtrl()->selectedDeviceName() == choice->link.device) {
        choice->borrowed = tab;
        choice->borrowed_lost = [tab] { return !tab->isUsbOpen(); };
    }
    return true;
}

void RfSweepPage::onStartClicked() {
    ensureResultsView();
    // While running, the same button is Stop: it asks the run to stop and stays disabled until
    // onFinished enables it through setRunningView(false).
    if (isRunning()) {
        run->stop();
        start_bt->setEnabled(false); // until the boards are idle
        return;
    }
    const QString title = str(RF_SWEEP_STR);
    QStringList missing;
    // Both boards are checked first, so the message names every missing one.
    if (!chosenLink(tx_box))
        missing << str(RF_SWEEP_TX_BOARD_STR);
    if (!chosenLink(rx_box))
        missing << str(RF_SWEEP_RX_BOARD_STR);
    if (!missing.isEmpty()) {
        Q_EMIT message(title, str(RF_SWEEP_NO_BOARD_STR), missing.join(QStringLiteral(", ")));
        return;
    }
    RfSweepBoardChoice tx, rx;
    // chooseBoard fails only without a chosen link, which the check above has ruled out.
    if (!chooseBoard(tx_box, tx_baud_box, &tx) || !chooseBoard(rx_box, rx_baud_box, &rx)) {
        Q_EMIT message(title, str(RF_SWEEP_NO_BOARD_STR), QString());
        return;
    }
    // Both boxes point into the same link_items, so equal pointers mean one board picked twice.
    if (chosenLink(tx_box) == chosenLink(rx_box)) {
        Q_EMIT message(title, str(RF_SWEEP_SAME_BOARD_STR), QString());
        return;
    }
    // While the tab runs any of its own tests, none of its links is lent to a sweep.
    if ((tx.borrowed || rx.borrowed) &&
        (dlg->isTxRunning() || dlg->isRxRunning() || dlg->isCarrierRunning())) {
        Q_EMIT message(title, str(RF_SWEEP_TAB_BUSY_STR), QString());
        return;
    }
    QString why;
    if (!buildOptions(&run_options, &why)) {
        Q_EMIT message(title, str(RF_SWEEP_BAD_SETTING_STR), why);
        return;
    }
    // Valid settings are stored before the run starts.
    storeSettings();
    points.clear();
    table->setRowCount(0);
    // The total is counted from the options before the run reports it; onPointStarted updates it.
    total_points = RfPerSweep::points(run_options).size();
    current_index = -1;
    // end_state -1 means no verdict yet and keeps the snoop save disabled.
    end_state = -1;
    end_message.clear();
    // The clock starts before the run, so the shown time includes its start-up.
    elapsed.start();
    elapsed_ms = 0;
    // A start the run refuses leaves the page idle, with the results already cleared.
    if (!run->start(run_options, tx, rx))
        return;
    clock->start();
    setRunningView(true);
    Q_EMIT runningChanged(true);
    progress_label->setText(progressText());
    verdict_label->clear();
    updateTime();
    updateChart();
}

bool RfSweepPage::isRunning() const {
    // The clock runs from Start until onFinished, so the page counts as running until the finish
    // is handled, whatever the run's own state.
    return run->isRunning() || clock->isActive();
}

void RfSweepPage::setRunningView(bool running) {
    start_bt->setText(str(running ? RF_SWEEP_STOP_STR : RF_SWEEP_START_STR));
    if (!running)
        start_bt->setEnabled(true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{tx_box, tx_baud_box, rx_box, rx_baud_box, channels_edit,
                                         packets_spin, length_spin, payload_box, power_spin, limit_edit})
        w->setEnabled(!running);
    for (QCheckBox* check : phy_checks)
        check->setEnabled(!running);
    // The point saves need at least one point; the snoop save needs an ended run.
    save_csv_bt->setEnabled(!running && !points.isEmpty());
    save_json_bt->setEnabled(!running && !points.isEmpty());
    save_snoop_bt->setEnabled(!running && end_state >= 0);
}

void RfSweepPage::onPointStarted(int index, int total, int channel, int phy) {
    current_index = index;
    total_points = total;
    current_channel = channel;
    current_phy = phy;
    progress_label->setText(progressText());
}

// Each point adds a table row; the chart is redrawn only for the PHY it shows (combo index + 1).
void RfSweepPage::onPointDone(int, int, const RfPerPoint& point) {
    points.append(point);
    addTableRow(point);
    if (point.phy == chart_phy_box->currentIndex() + 1)
        updateChart();
    updateTime();
}

void RfSweepPage::onFinished(int end, const QString& text) {
    // Joins the run's worker before the page goes idle, so a new Start cannot overlap it.
    run->join();
    clock->stop();
    // The final elapsed time is kept here for timeText once the clock stops.
    elapsed_ms = elapsed.elapsed();
    end_state = end;
    end_message = text;
    current_index = -1;
    setRunningView(false);
    Q_EMIT runningChanged(false);
    progress_label->setText(progressText());
    updateTime();
    verdict_label->setText(verdictText());
    updateChart();
    // Only a lost or failed sweep also emits message; a stopped or finished sweep shows its
    // verdict only in the label.
    if (end == static_cast<int>(RfPerSweep::End::Lost) || end == static_cast<int>(RfPerSweep::End::Failed))
        Q_EMIT message(str(RF_SWEEP_STR), verdictText(), QString());
}

QString RfSweepPage::progressText() const {
    // Empty when no point is under way: current_index is -1 before the first point and after the
    // finish.
    if (current_index < 0)
        return QString();
    // Fills the text's placeholders in order: channel, PHY name, 1-based point number, total.
    return str(RF_SWEEP_PROGRESS_STR)
        .arg(current_channel)
        .arg(RfCli::phyName(current_phy))
        .arg(current_index + 1)
        .arg(total_points);
}

QString RfSweepPage::timeText() const {
    if (!elapsed.isValid())
        return QString();
    const qint64 ms = isRunning() ? elapsed.elapsed() : elapsed_ms;
    const int done = points.size();
    // Remaining time comes from the mean time per finished point: 60 s for 10 of 40 points gives
    // 60 × 30 / 10 = 180 s, shown as 3:00; a dash until the first point, 0:00 after the end.
    QString remaining = QStringLiteral("—");
    if (!isRunning())
        remaining = clockText(0);
    else if (done > 0)
        remaining = clockText(ms * (total_points - done) / done);
    return str(RF_SWEEP_TIME_STR).arg(clockText(ms), remaining);
}

void RfSweepPage::updateTime() {
    time_label->setText(timeText());
}

QString RfSweepPage::limitText() const {
    return run_options.max_per < 0 ? str(RF_SWEEP_NO_LIMIT_STR) : QString::number(run_options.max_per);
}

QString RfSweepPage::verdictText() const {
    // No verdict before the first run has ended.
    if (end_state < 0)
        return QString();
    const QString done = QString::number(points.size());
    const QString total = QString::number(total_points);
    if (end_state == static_cast<int>(RfPerSweep::End::Stopped))
        return str(RF_SWEEP_STOPPED_STR).arg(done, total);
    // Any end other than Stopped or Done shows the run's own end message.
    if (end_state != static_cast<int>(RfPerSweep::End::Done))
        return str(RF_SWEEP_ENDED_STR).arg(done, total, end_message);
    // The worst point is the first one with the highest PER; on a tie the earlier one stays.
    const RfPerPoint* worst = nullptr;
    for (const RfPerPoint& p : points)
        if (!worst || p.per > worst->per)
            worst = &p;
    const bool all_pass =
        std::all_of(points.begin(), points.end(), [](const RfPerPoint& p) { return p.pass; });
    // All-pass is reported only when a limit is set; otherwise the worst point is named.
    if (all_pass && run_options.max_per >= 0)
        return str(RF_SWEEP_ALL_PASS_STR).arg(done, limitText());
    // A finished run without points has no worst point and no verdict text.
    if (!worst)
        return QString();
    // PER is shown with four decimals, e.g. 0.0125.
    return str(RF_SWEEP_WORST_STR)
        .arg(worst->channel)
        .arg(RfCli::phyName(worst->phy), QString::number(worst->per, 'f', 4));
}

// The Sweep page's results view: the chart, the table and the result files.
#include "rf_test/rf_sweep_page.h"

#include "fun/fun_ui.h"
#include "fun/safe_write.h"
#include "gol.h"
#include "language/languge.h"
#include "rf_cli/rf_cli_csv.h"
#include "rf_cli/rf_sweep_run.h"
#include "rf_test/rf_sweep_chart.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// saveResults indexes its names, suffixes and title_ids tables by these values, so a new kind must
// be added to all of them in the same order.
enum SaveKind { SaveCsv, SaveJson, SaveSnoop };

// Looks up a text of the current language by its id through the global language object.
QString str(int id) {
    return gol.language->getStr(id);
}
} // namespace

// Builds the chart, the table and their controls under parent. Until this has run, every results
// widget pointer on the page is null. The chart takes three parts of the column's height and the
// table two.
void RfSweepPage::buildResults(QWidget* parent) {
    results = new QWidget(parent);
    results->setObjectName(QStringLiteral("rfSweepResults"));
    auto* column = new QVBoxLayout(results);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* bar = new QHBoxLayout();
    auto* phy_label = new QLabel(results);
    phy_label->setObjectName(QStringLiteral("rfSweepChartPhyLabel"));
    chart_phy_box = new QComboBox(results);
    chart_phy_box->setObjectName(QStringLiteral("rfSweepChartPhyBox"));
    // Entry i stands for PHY code i+1 (1M is 1, 2M is 2, S8 is 3, S2 is 4), and updateChart relies
    // on that order.
    chart_phy_box->addItems(
        {QStringLiteral("1M"), QStringLiteral("2M"), QStringLiteral("S8"), QStringLiteral("S2")});
    phy_label->setBuddy(chart_phy_box);
    bar->addWidget(phy_label);
    bar->addWidget(chart_phy_box);
    bar->addStretch(1);
    // The save buttons get a row of their own, so that the narrow window's
    // right pane keeps their texts whole.
    auto* saves = new QHBoxLayout();
    saves->addStretch(1);
    // All three save buttons start disabled.
    for (QPushButton** bt : {&save_csv_bt, &save_json_bt, &save_snoop_bt}) {
        *bt = new QPushButton(results);
        (*bt)->setEnabled(false);
        saves->addWidget(*bt);
    }
    save_csv_bt->setObjectName(QStringLiteral("rfSweepSaveCsvBt"));
    save_json_bt->setObjectName(QStringLiteral("rfSweepSaveJsonBt"));
    save_snoop_bt->setObjectName(QStringLiteral("rfSweepSaveSnoopBt"));
    column->addLayout(bar);
    column->addLayout(saves);
    chart = new RfSweepChart(results);
    column->addWidget(chart, 3);
    // Eight columns; addTableRow treats the one at index 7 as the pass/fail column.
    table = new QTableWidget(0, 8, results);
    table->setObjectName(QStringLiteral("rfSweepTable"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    // Rows are the font height plus 4 pixels, so the table stays compact.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    column->addWidget(table, 2);

    // A new chart PHY redraws the chart and writes the choice to the settings file.
    connect(chart_phy_box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        updateChart();
        storeSettings();
    });
    connect(save_csv_bt, &QPushButton::clicked, this, [this] { saveResults(SaveCsv); });
    connect(save_json_bt, &QPushButton::clicked, this, [this] { saveResults(SaveJson); });
    connect(save_snoop_bt, &QPushButton::clicked, this, [this] { saveResults(SaveSnoop); });
}

// Appends one row for a finished point and scrolls to it. The cells come from csvCells, so the
// table shows the same values as the CSV file. The exception is column 7, whose text becomes the
// translated pass or fail word and is shown in red on fail.
void RfSweepPage::addTableRow(const RfPerPoint& p) {
    const QStringList cells = p.csvCells();
    const int row = table->rowCount();
    table->setRowCount(row + 1);
    for (int col = 0; col < cells.size(); ++col) {
        QString text = cells[col];
        if (col == 7)
            text = str(p.pass ? RF_SWEEP_PASS_STR : RF_SWEEP_FAIL_STR);
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        if (col == 7 && !p.pass)
            item->setForeground(QColor(220, 40, 40));
        table->setItem(row, col, item);
    }
    table->scrollToBottom();
}

// Rebuilds the bars from every point of the PHY chosen in chart_phy_box, in the order the points
// arrived. For example, index 2 gives phy 3, so only S8 points become bars.
void RfSweepPage::updateChart() {
    const int phy = chart_phy_box->currentIndex() + 1;
    QVector<RfSweepBar> bars;
    for (const RfPerPoint& p : qAsConst(points)) {
        if (p.phy != phy)
            continue;
        // A numeric RSSI is shown with two decimals, so -61.5 becomes "-61.50 dBm"; without one
        // the tip shows "-".
        const QString rssi = p.rssi_dbm.isDouble() ? QString::number(p.rssi_dbm.toDouble(), 'f', 2) + " dBm"
                                                   : QStringLiteral("-");
        RfSweepBar bar;
        bar.channel = p.channel;
        bar.per = p.per;
        // The placeholders are filled in order: channel, frequency, PHY name, sent, received, then
        // PER with four decimals and RSSI in the last call.
        bar.tip = str(RF_SWEEP_TIP_STR)
                      .arg(p.channel)
                      .arg(p.freqMhz())
                      .arg(RfCli::phyName(p.phy))
                      .arg(p.sent)
                      .arg(p.received)
                      .arg(QString::number(p.per, 'f', 4), rssi);
        bars.append(bar);
    }
    chart->setTexts(str(RF_SWEEP_COL_CHANNEL_STR), str(RF_SWEEP_COL_PER_STR));
    // The limit is -1 while no sweep has ended and none is running; otherwise it is the max PER
    // from the last run's options.
    chart->setBars(bars, end_state < 0 && !isRunning() ? -1.0 : run_options.max_per);
}

// Writes every point under the same header lmq-rf per uses. An open failure reports its reason
// only when error is given; finish reports any later failure.
bool RfSweepPage::writeCsv(const QString& path, QString* error) const {
    RfCliCsv csv;
    QString why;
    if (!csv.open(path, RfPerSweep::csvHeader(), &why)) {
        if (error)
            *error = why;
        return false;
    }
    for (const RfPerPoint& p : points)
        csv.addRow(p.csvCells());
    return csv.finish(error);
}

bool RfSweepPage::writeJson(const QString& path, QString* error) const {
    // One object per line, as lmq-rf per --json prints them.
    QByteArray lines;
    for (const RfPerPoint& p : points)
        lines += QJsonDocument(p.json()).toJson(QJsonDocument::Compact) + '\n';
    // The whole text is built in memory and written in a single safe_write call.
    return safe_write::writeFile(path, lines, error);
}

// Reads the tx and rx captures of run, so a run must exist. A path without a suffix gets
// ".btsnoop" before the tx and rx names are derived. Only the paths that were written are
// returned, so if one side fails the list has one entry.
QStringList RfSweepPage::writeBtsnoop(const QString& path) const {
    const QString base = QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".btsnoop") : path;
    QStringList written;
    const QString tx_path = RfCli::btsnoopPathFor(base, QStringLiteral("tx"));
    const QString rx_path = RfCli::btsnoopPathFor(base, QStringLiteral("rx"));
    if (run->txCapture().writeBtsnoop(tx_path))
        written << tx_path;
    if (run->rxCapture().writeBtsnoop(rx_path))
        written << rx_path;
    return written;
}

// kind indexes the tables below, so it must be a SaveKind. Nothing happens without a FunUi.
void RfSweepPage::saveResults(int kind) {
    auto* fun_ui = dynamic_cast<FunUi*>(gol.fun.get());
    if (!fun_ui)
        return;
    static const char* const names[] = {"sweep.csv", "sweep.json", "sweep.btsnoop"};
    static const char* const suffixes[] = {".csv", ".json", ".btsnoop"};
    const int title_ids[] = {RF_SWEEP_SAVE_CSV_STR, RF_SWEEP_SAVE_JSON_STR, RF_SWEEP_SAVE_BTSNOOP_STR};
    const QString suffix = QLatin1String(suffixes[kind]);
    const QString title = str(title_ids[kind]);
    // The filter name is the suffix without its dot, for example "csv" for ".csv".
    const QString chosen =
        fun_ui->getSaveFile({{suffix.mid(1), suffix}}, QLatin1String(names[kind]), title, last_dir);
    // An empty name means the dialog was cancelled.
    if (chosen.isEmpty())
        return;
    // The chosen folder is remembered for the next save dialog.
    last_dir = QFileInfo(chosen).absolutePath();
    bool ok = false;
    if (kind == SaveCsv)
        ok = writeCsv(chosen);
    else if (kind == SaveJson)
        ok = writeJson(chosen);
    else
        ok = writeBtsnoop(chosen).size() == 2;
    // A btsnoop save only counts as done when both files were written.
    if (!ok)
        Q_EMIT message(title, str(SAVE_FAIL_STR), chosen);
}

// The Sweep page of the RF test tab as a user runs it: two simulated boards
// in their own processes share a simulated air with known losses; one is
// reached through a virtual serial port, the other through the virtual HID
// folder. Results are compared with what lmq-rf per writes, and the
// captures are read back by tshark.
#include "config/config.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "rf_cli/rf_per_sweep.h"
#include "rf_test/rf_sweep_chart.h"
#include "rf_test/rf_sweep_page.h"
#include "rf_test/rf_test_dlg.h"
#include "serial_port/hid_bridge.h"
#include "serial_port/serial_port_ctrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include <cmath>
#include <csignal>
#include <memory>

namespace {

// The receiver's loss: none on most channels (so that a run's files are
// certain), some on channels 1 and 3, all on channel 7.
const double kLoss = 0.0;
const QMap<int, double> kChannelLoss{{1, 0.5}, {3, 0.2}, {7, 1.0}};

struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

Run runRf(const QStringList& args) {
    QProcess p;
    p.start(LMQ_RF_EXE, args);
    Run r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// JSON lines without the run time, which differs from run to run.
QList<QJsonObject> jsonLines(const QByteArray& text) {
    QList<QJsonObject> list;
    for (const QByteArray& line : text.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QJsonObject o = QJsonDocument::fromJson(line).object();
        o.remove(QStringLiteral("time_s"));
        list << o;
    }
    return list;
}

// The CSV with its RSSI cells checked and blanked: a board may answer Read
// RSSI with the chip's default (an empty cell) in either run.
QByteArray withoutRssi(const QByteArray& csv) {
    QList<QByteArray> lines = csv.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        QList<QByteArray> cells = lines[i].split(',');
        if (cells.size() != 8)
            continue;
        if (!cells[6].isEmpty() && cells[6] != "-60.00")
            return "bad RSSI cell: " + lines[i];
        cells[6].clear();
        lines[i] = cells.join(',');
    }
    return lines.join('\n');
}

} // namespace

class TestRfSweepPage : public QObject {
    Q_OBJECT
private:
    QTemporaryDir ports;
    QTemporaryDir files;
    QString tag;
    QProcess tx_proc, rx_proc;
    std::unique_ptr<RfTestDlg> dlg;
    RfSweepPage* page = nullptr;

    QString txPort() const { return ports.filePath("sweep-tx"); }
    QString rxHidFilter() const { return "/sweep-rx-" + tag + "#"; }
    QString rxHidSpec() const { return "hid:046D:C077:" + rxHidFilter(); }

    bool startBoard(QProcess& p, const QString& name, const QStringList& extra) {
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(LMQ_RF_BOARD_EXE, QStringList{"--name", name, "--dir", ports.path(), "--air", "sweep-" + tag,
                                              "--hid", name + "-" + tag} +
                                      extra);
        if (!p.waitForStarted())
            return false;
        QByteArray said;
        QElapsedTimer t;
        t.start();
        while (!said.contains("Ctrl+C") && t.elapsed() < 10000) {
            p.waitForReadyRead(200);
            said += p.readAllStandardOutput();
        }
        return said.contains("Ctrl+C");
    }
    void stopBoard(QProcess& p) {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished();
        }
    }

    // The tab and its Sweep page; the transmitter is the serial board, the
    // receiver the HID one.
    void makeTab(const QString& channels, const QString& phys_mask_text, int packets, const QString& limit) {
        dlg = std::make_unique<RfTestDlg>();
        dlg->resize(900, 600);
        dlg->show();
        dlg->initFaceView();
        page = dlg->sweepPage();
        QVERIFY(page);
        page->setSettingsPath(files.filePath("RF_Test_Sweep.ini"));
        dlg->rfTestModeTab->setCurrentIndex(RfTestDlg::kSweepPageIndex);
        QVERIFY(!page->resultsView()->isHidden());
        QVERIFY(dlg->rfLogTabWidget->isHidden());
        page->refreshLinks();
        const int tx = page->tx_box->findData("serial:" + txPort());
        int rx = -1;
        for (int i = 0; i < page->links().size(); ++i)
            if (page->links()[i].key.startsWith("hid:") && page->links()[i].key.contains(rxHidFilter()))
                rx = i;
        QStringList keys;
        for (const RfSweepLink& link : page->links())
            keys << link.key;
        QVERIFY2(tx >= 0 && rx >= 0, qPrintable(keys.join(' ')));
        page->tx_box->setCurrentIndex(tx);
        page->rx_box->setCurrentIndex(page->rx_box->findData(page->links()[rx].key));
        page->channels_edit->setText(channels);
        const int mask = phys_mask_text.toInt(nullptr, 2);
        for (int i = 0; i < 4; ++i)
            page->phy_checks[i]->setChecked(mask & (1 << (3 - i)));
        page->packets_spin->setValue(packets);
        page->limit_edit->setText(limit);
    }
    bool waitEnd(int timeout_ms) {
        QElapsedTimer t;
        t.start();
        while (page->isRunning() && t.elapsed() < timeout_ms)
            QTest::qWait(20);
        return !page->isRunning();
    }

private Q_SLOTS:
    void initTestCase() {
        guiInit(qobject_cast<QApplication*>(QCoreApplication::instance()));
        gol.language->setModel(LGM_EN);
        QVERIFY(ports.isValid() && files.isValid());
        tag = QString::number(QCoreApplication::applicationPid());
        SerialPortFind::setVirtualPortDir(ports.path());
        // The HID tunnels are published in the simulators' own default
        // folder, where lmq-rf looks too; the names carry this test's pid.
        gol.face_cfg->setStrCfgValue(QStringLiteral("RF_USB_FILTER"), QStringLiteral("sweep-"));
    }
    void init() {
        QStringList losses;
        for (auto it = kChannelLoss.begin(); it != kChannelLoss.end(); ++it)
            losses << QStringLiteral("%1:%2").arg(it.key()).arg(it.value());
        QVERIFY(startBoard(tx_proc, "sweep-tx", {}));
        QVERIFY(startBoard(rx_proc, "sweep-rx",
                           {"--loss", QString::number(kLoss), "--channel-loss", losses.join(',')}));
    }
    void cleanup() {
        dlg.reset();
        page = nullptr;
        stopBoard(tx_proc);
        stopBoard(rx_proc);
    }
    void cleanupTestCase() { guiShutdown(); }

    // A whole sweep over a borrowed serial link and an HID link: each point's
    // PER within five sigma of the set loss, the chart, the verdict, and the
    // files equal to what lmq-rf per writes for the same settings.
    void sweepMatchesLossesAndProgram() {
        makeTab(QStringLiteral("0-3"), QStringLiteral("1100"), 400, QStringLiteral("0.3"));
        if (QTest::currentTestFailed())
            return;
        // The tab's own link on the transmitter is lent to the sweep.
        dlg->portNumCbx->setCurrentIndex(dlg->listedPortDevices().indexOf(txPort()));
        dlg->portOpenCtrlBt->click();
        QVERIFY(dlg->isSerialOpen());
        QSignalSpy messages(page, &RfSweepPage::message);
        page->start_bt->click();
        QVERIFY(page->isRunning());
        QVERIFY(!dlg->rfTxStartBt->isEnabled());
        QVERIFY(!dlg->portOpenCtrlBt->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(page->progress_label->text().contains(QStringLiteral("— 1/8")), 10000);
        QVERIFY2(page->progress_label->text().startsWith(QStringLiteral("channel 0, 1M")),
                 qPrintable(page->progress_label->text()));
        QVERIFY(waitEnd(120000));
        QCOMPARE(messages.count(), 0);
        QVERIFY(dlg->isSerialOpen()); // given back open
        QVERIFY(dlg->rfTxStartBt->isEnabled());

        const QVector<RfPerPoint>& pts = page->resultPoints();
        QCOMPARE(pts.size(), 8);
        QCOMPARE(page->table->rowCount(), 8);
        for (const RfPerPoint& p : pts) {
            const double expected = 1 - (1 - kLoss) * (1 - kChannelLoss.value(p.channel, 0.0));
            const double sigma = std::sqrt(expected * (1 - expected) / 400);
            QVERIFY2(std::fabs(p.per - expected) <= 5 * sigma + 1e-9,
                     qPrintable(QStringLiteral("channel %1 %2: %3").arg(p.channel).arg(p.phy).arg(p.per)));
            QCOMPARE(p.pass, p.per <= 0.3);
        }
        QCOMPARE(page->table->item(2, 0)->text(), QStringLiteral("1"));
        QCOMPARE(page->table->item(2, 1)->text(), QStringLiteral("2404"));
        QCOMPARE(page->table->item(2, 7)->text(), QStringLiteral("fail"));
        QVERIFY2(page->verdictText().startsWith(QStringLiteral("Worst point: channel 1, ")),
                 qPrintable(page->verdictText()));
        QVERIFY(page->time_label->text().startsWith(QStringLiteral("elapsed ")));

        // Chart of 1M: channel 1 above the limit in red, hover text of a bar.
        page->chart_phy_box->setCurrentIndex(0);
        QVERIFY(page->chart->barIsRed(1));
        QVERIFY(!page->chart->barIsRed(0));
        QwtPlot* plot = page->chart->plot();
        const QPoint over_bar(qRound(plot->canvasMap(QwtPlot::xBottom).transform(1)),
                              qRound(plot->canvasMap(QwtPlot::yLeft).transform(0.05)));
        const QString tip = page->chart->tipAt(over_bar);
        QVERIFY2(tip.startsWith(QStringLiteral("Channel 1 (2404 MHz), 1M\nSent 400, received ")),
                 qPrintable(tip));
        QVERIFY(tip.contains(QStringLiteral("RSSI -60.00 dBm")));

        // The settings went to the sweep's own file, not the settings store.
        const QByteArray stored = readFile(files.filePath("RF_Test_Sweep.ini"));
        QVERIFY2(stored.contains("SWEEP_CHANNELS=0-3\n") && stored.contains("SWEEP_PACKETS=400\n"), stored);
        QVERIFY(!gol.face_cfg->getStrCfg(QStringLiteral("SWEEP_CHANNELS")).has_value());

        // btsnoop of both boards, read back by tshark.
        const QStringList snoops = page->writeBtsnoop(files.filePath("run.btsnoop"));
        QCOMPARE(snoops, (QStringList{files.filePath("run-tx.btsnoop"), files.filePath("run-rx.btsnoop")}));
        for (const QString& path : snoops) {
            QProcess shark;
            shark.start(QStringLiteral("tshark"), {"-r", path});
            QVERIFY(shark.waitForFinished(60000));
            QCOMPARE(shark.exitCode(), 0);
            const QByteArray text = shark.readAllStandardOutput();
            QVERIFY2(text.contains(path.endsWith("tx.btsnoop") ? "LE Transmitter Test" : "LE Receiver Test"),
                     text.left(400));
        }
    }

    // The files of a sweep whose outcome is certain (no loss, and a channel
    // that hears nothing) equal lmq-rf per's byte for byte (JSON without the
    // run times).
    void sweepFilesEqualProgram() {
        makeTab(QStringLiteral("5,7,12"), QStringLiteral("1010"), 50, QStringLiteral("0.5"));
        if (QTest::currentTestFailed())
            return;
        page->start_bt->click();
        QVERIFY(waitEnd(60000));
        QCOMPARE(page->resultPoints().size(), 6);
        const QString csv = files.filePath("page.csv"), json = files.filePath("page.json");
        QVERIFY(page->writeCsv(csv));
        QVERIFY(page->writeJson(json));
        dlg.reset();
        const QString cli_csv = files.filePath("cli.csv");
        const Run r = runRf({"per", "--tx", txPort(), "--rx", rxHidSpec(), "--channels", "5,7,12", "--phys",
                             "1M,S8", "--packets", "50", "--max-per", "0.5", "--csv", cli_csv, "--json"});
        QCOMPARE(r.code, 1); // channel 7 is over the limit
        QCOMPARE(withoutRssi(readFile(csv)), withoutRssi(readFile(cli_csv)));
        QVERIFY(readFile(csv).startsWith(
            "channel,freq_mhz,phy,sent,received,per,rssi_dbm,result\n5,2412,1M,50,"));
        QList<QJsonObject> page_json = jsonLines(readFile(json)), cli_json = jsonLines(r.out);
        QCOMPARE(page_json.size(), cli_json.size());
        for (int i = 0; i < page_json.size(); ++i) {
            page_json[i].remove(QStringLiteral("rssi_dbm"));
            cli_json[i].remove(QStringLiteral("rssi_dbm"));
            QCOMPARE(page_json[i], cli_json[i]);
        }
    }

    // Stop in the middle of a point: both boards idle (a test on each passes
    // at once), the table holds only whole points, both languages' texts.
    void stopMidSweepLeavesBoardsIdle() {
        makeTab(QStringLiteral("0-39"), QStringLiteral("1000"), 1500, QString());
        if (QTest::currentTestFailed())
            return;
        gol.language->setModel(LGM_CN);
        dlg->reflashView();
        page->start_bt->click();
        QTRY_VERIFY_WITH_TIMEOUT(page->resultPoints().size() >= 2, 20000);
        QVERIFY(page->progress_label->text().startsWith(QString::fromUtf8(u8"信道 ")));
        QTest::qWait(300); // inside the next point
        page->start_bt->click();
        QVERIFY(waitEnd(10000));
        const int done = page->resultPoints().size();
        QVERIFY(done >= 2 && done < 40);
        QCOMPARE(page->table->rowCount(), done);
        for (int row = 0; row < done; ++row)
            for (int col = 0; col < 8; ++col)
                QVERIFY(page->table->item(row, col) && !page->table->item(row, col)->text().isEmpty());
        QCOMPARE(page->verdictText(), QString::fromUtf8(u8"已停止：完成 %1/40 个点").arg(done));
        gol.language->setModel(LGM_EN);
        dlg->reflashView();
        QCOMPARE(page->verdictText(), QStringLiteral("Stopped after %1 of 40 points").arg(done));
        QCOMPARE(page->start_bt->text(), QStringLiteral("Start"));
        dlg.reset();
        // Each board answers a test at once: nothing was left running.
        const Run tx = runRf({"tx", "--port", txPort(), "--packets", "20"});
        QVERIFY2(tx.code == 0, tx.err.constData());
        const Run rx = runRf({"rx", "--hid", rxHidSpec().mid(4), "--time", "0.1"});
        QVERIFY2(rx.code == 0, rx.err.constData());
    }

    // No board is guessed: without a stored choice (or with the stored
    // board not listed) the box stays empty and Start is refused, naming
    // the board to pick. A choice is kept in the sweep's file, restored by
    // the next page, and kept while its board is away.
    void boardChoiceRememberedNeverGuessed() {
        const QString path = files.filePath("choice.ini");
        QFile::remove(path);
        auto build = [&] {
            dlg = std::make_unique<RfTestDlg>();
            dlg->resize(1000, 640);
            dlg->show();
            dlg->initFaceView();
            page = dlg->sweepPage();
            page->setSettingsPath(path);
            page->refreshLinks();
        };
        build();
        const int tx = page->tx_box->findData("serial:" + txPort());
        int rx = -1;
        for (int i = 0; i < page->links().size(); ++i)
            if (page->links()[i].key.contains(rxHidFilter()))
                rx = i;
        QVERIFY(tx >= 0 && rx >= 0);
        rx = page->rx_box->findData(page->links()[rx].key);
        // Only the "choose" entry is picked, though ports are listed (a
        // machine's own ttyS0 may come first).
        QVERIFY(page->links().size() >= 2);
        for (QComboBox* box : {page->tx_box, page->rx_box}) {
            QCOMPARE(box->currentIndex(), 0);
            QCOMPARE(box->currentText(), QStringLiteral("(choose)"));
            QCOMPARE(box->count(), page->links().size() + 1);
        }
        // Both languages; with LMQ_SHOT_DIR set the pictures are kept there.
        dlg->rfTestModeTab->setCurrentIndex(RfTestDlg::kSweepPageIndex);
        const QString shots = qEnvironmentVariable("LMQ_SHOT_DIR");
        for (int lang : {int(LGM_EN), int(LGM_CN)}) {
            gol.language->setModel(lang);
            dlg->reflashView();
            if (shots.isEmpty())
                continue;
            QTest::qWait(100); // widgets made after the tab was shown appear on a later pass
            dlg->grab().save(QStringLiteral("%1/sweep_no_choice_%2.png").arg(shots).arg(lang));
        }
        QCOMPARE(page->rx_box->currentText(), QString::fromUtf8(u8"（请选择）"));
        gol.language->setModel(LGM_EN);
        dlg->reflashView();
        auto refused = [&](const QString& which) {
            QSignalSpy messages(page, &RfSweepPage::message);
            page->start_bt->click();
            QVERIFY(!page->isRunning());
            QCOMPARE(messages.count(), 1);
            QCOMPARE(messages[0][1].toString(), QStringLiteral("Choose a transmitter and a receiver board"));
            QCOMPARE(messages[0][2].toString(), which);
        };
        refused("Transmitter, Receiver");
        if (QTest::currentTestFailed())
            return;
        page->tx_box->setCurrentIndex(tx);
        refused("Receiver");
        if (QTest::currentTestFailed())
            return;
        page->rx_box->setCurrentIndex(rx);
        const QString rx_key = page->rx_box->currentData().toString();
        QByteArray stored = readFile(path);
        QVERIFY2(stored.contains("SWEEP_TX_LINK=serial:" + txPort().toUtf8() + "\n"), stored);
        QVERIFY2(stored.contains("SWEEP_RX_LINK=" + rx_key.toUtf8() + "\n"), stored);

        // The next page (or the next start of the tool) restores both.
        build();
        QCOMPARE(page->tx_box->currentData().toString(), "serial:" + txPort());
        QCOMPARE(page->rx_box->currentData().toString(), rx_key);
        QCOMPARE(page->rx_box->toolTip(), page->rx_box->currentText()); // the whole name

        // The transmitter goes away: its box empties, Start names it, and
        // the choice outlives other changes until the board is back.
        stopBoard(tx_proc);
        page->refreshLinks();
        QCOMPARE(page->tx_box->currentIndex(), 0);
        QCOMPARE(page->rx_box->currentData().toString(), rx_key);
        refused("Transmitter");
        page->channels_edit->setText("3");
        emit page->channels_edit->editingFinished();
        stored = readFile(path);
        QVERIFY2(stored.contains("SWEEP_CHANNELS=3\n"), stored);
        QVERIFY2(stored.contains("SWEEP_TX_LINK=serial:" + txPort().toUtf8() + "\n"), stored);
        QVERIFY(startBoard(tx_proc, "sweep-tx", {}));
        page->refreshLinks();
        QCOMPARE(page->tx_box->currentData().toString(), "serial:" + txPort());
        // Picking the "choose" entry drops the choice.
        page->tx_box->setCurrentIndex(0);
        QVERIFY(readFile(path).contains("SWEEP_TX_LINK=\n"));
        refused("Transmitter");
    }

    // The transmitter's process dies mid-sweep: the sweep ends with a
    // message and keeps the points it finished.
    void boardLostMidSweepKeepsPoints() {
        makeTab(QStringLiteral("0-39"), QStringLiteral("1000"), 800, QStringLiteral("0.5"));
        if (QTest::currentTestFailed())
            return;
        QSignalSpy messages(page, &RfSweepPage::message);
        page->start_bt->click();
        QTRY_VERIFY_WITH_TIMEOUT(page->resultPoints().size() >= 2, 20000);
        ::kill(static_cast<pid_t>(tx_proc.processId()), SIGKILL);
        QVERIFY(waitEnd(20000));
        const int done = page->resultPoints().size();
        QVERIFY(done >= 2 && done < 40);
        QCOMPARE(page->table->rowCount(), done);
        QCOMPARE(messages.count(), 1);
        const QString verdict = page->verdictText();
        QVERIFY2(verdict.startsWith(QStringLiteral("Sweep ended after %1 of 40 points: ").arg(done)),
                 qPrintable(verdict));
        QVERIFY(verdict.contains(txPort()));
        QVERIFY(page->save_csv_bt->isEnabled());
        const QString csv = files.filePath("lost.csv");
        QVERIFY(page->writeCsv(csv));
        QCOMPARE(readFile(csv).count('\n'), 1 + done);
    }
};

QTEST_MAIN(TestRfSweepPage)
#include "test_rf_sweep_page.moc"

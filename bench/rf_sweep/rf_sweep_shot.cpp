// Pictures of the RF test tab's Sweep page at the default window size:
// one while a sweep runs, one after it, between two simulated boards on an
// air where a few channels lose packets.
#include "config/config.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "rf_test/rf_sweep_page.h"
#include "rf_test/rf_test_dlg.h"
#include "rf_test_board/rf_test_board_serial.h"
#include "serial_port/serial_port_ctrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Both the output directory and the language are required; a missing argument exits with
    // status 2.
    if (argc < 3) {
        std::fprintf(stderr, "usage: rf_sweep_shot OUTDIR en|cn\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Any second argument other than "cn" selects English; the same string also names the image
    // files.
    const bool cn = QByteArray(argv[2]) == "cn";
    guiInit(&app);
    gol.language->setModel(cn ? LGM_CN : LGM_EN);
    QTemporaryDir dir;
    RfAir::setBaseDir(dir.path());
    SerialPortFind::setVirtualPortDir(dir.path());
    RfTestBoardSerial a, b;
    a.board().joinAir(QStringLiteral("shot"), 1);
    b.board().joinAir(QStringLiteral("shot"), 2);
    // The receiver's air loses 2% of packets everywhere, and channels 3, 11, 24 and 37 lose
    // between 8% and 40%, so the pictures show failing points.
    b.board().air().setLoss(0.02);
    for (const auto& ch : {qMakePair(3, 0.15), qMakePair(11, 0.4), qMakePair(24, 0.08), qMakePair(37, 0.25)})
        b.board().air().setChannelLoss(ch.first, ch.second);
    if (!a.open(QStringLiteral("board-tx")) || !b.open(QStringLiteral("board-rx")))
        return 1;
    auto dlg = std::make_unique<RfTestDlg>();
    dlg->resize(900, 560);
    dlg->show();
    dlg->initFaceView();
    RfSweepPage* page = dlg->sweepPage();
    page->setSettingsPath(dir.filePath("RF_Test_Sweep.ini"));
    dlg->rfTestModeTab->setCurrentIndex(RfTestDlg::kSweepPageIndex);
    page->refreshLinks();
    page->tx_box->setCurrentIndex(page->tx_box->findData("serial:" + a.portName()));
    page->rx_box->setCurrentIndex(page->rx_box->findData("serial:" + b.portName()));
    page->channels_edit->setText(QStringLiteral("0-39"));
    for (int i = 0; i < 4; ++i)
        page->phy_checks[i]->setChecked(i < 2);
    page->packets_spin->setValue(200);
    page->limit_edit->setText(QStringLiteral("0.1"));
    page->start_bt->click();
    const QString lang = QLatin1String(argv[2]);
    bool during = false;
    while (page->isRunning()) {
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
        // The in-progress picture is taken once 50 of the 80 points are in; during becomes true
        // only if the save succeeds, so a failed save is retried on a later turn.
        if (!during && page->resultPoints().size() >= 50) {
            during = dlg->grab().save(out + "/rf_sweep_during_" + lang + ".png");
        }
    }
    // One more pass delivers events queued as the sweep ended, before the final picture is taken.
    app.processEvents();
    const bool after = dlg->grab().save(out + "/rf_sweep_after_" + lang + ".png");
    std::printf("%s: during %d, after %d, verdict: %s\n", argv[2], during, after,
                qPrintable(page->verdictText()));
    dlg.reset();
    guiShutdown();
    // Succeeds only if both pictures were saved.
    return during && after ? 0 : 1;
}

// Pictures of the RF signal collection tab with the simulated board running,
// in both languages: rf_signal_collection_shot <output folder>.
#include "config/config.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "rf_signal_collection/rf_signal_collection_dlg.h"
#include "rssi_board/rssi_board_sim.h"
#include "serial_port/serial_port_ctrl.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {
// Runs a local event loop for ms milliseconds, so timers and serial data keep being handled while
// the board streams.
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rf_signal_collection_shot <output folder>\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QTemporaryDir work, ports;
    QDir::setCurrent(work.path());
    SerialPortFind::setVirtualPortDir(ports.path());
    guiInit(&app);
    RssiBoardSim board(11);
    // The simulated board runs with its typical faults.
    board.setFaults(RssiBoardSim::typicalFaults());
    if (!board.start(QStringLiteral("rssi-board")))
        return 1;
    gol.face_cfg->setStrCfgValue(QStringLiteral("SGCL_PORT"), board.portName());
    int status = 0;
    {
        RfSignalCollectionDlg dlg;
        // Width and height come from the second and third arguments only when both are given;
        // otherwise the size is 900 x 560.
        dlg.resize(argc > 3 ? atoi(argv[2]) : 900, argc > 3 ? atoi(argv[3]) : 560);
        dlg.show();
        for (int model : {LGM_EN, LGM_CN}) {
            // The language is switched and the view rebuilt for each picture.
            gol.language->setModel(model);
            dlg.initFaceView();
            dlg.reflashView();
            // The buttons are clicked only when needed, so the Chinese pass keeps the port and the
            // collection from the English pass.
            if (!dlg.isPortOpen())
                dlg.form().portCtrlButton->click();
            if (!dlg.isCollecting())
                dlg.form().collectionCtrlButton->click();
            // Long enough for the RSSI history to fill most of its rows.
            spin(model == LGM_EN ? 9000 : 3000);
            std::printf("minimum size %dx%d\n", dlg.minimumSizeHint().width(),
                        dlg.minimumSizeHint().height());
            const QString path = out + (model == LGM_EN ? "/rfsig_chart_en.png" : "/rfsig_chart_cn.png");
            // A failed save sets the exit status to 1, but the other picture is still taken.
            if (!dlg.grab().save(path))
                status = 1;
            std::printf("%s\n", qPrintable(path));
        }
        dlg.closeStopCollection();
    }
    board.stop();
    guiShutdown();
    return status;
}

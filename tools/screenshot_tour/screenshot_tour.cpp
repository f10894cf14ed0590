// lmq-screenshot-tour OUT_DIR [en|cn] [boards]: runs the real main window
// against the demo boards (started beforehand, see scripts/screenshots), does
// what a newcomer does on each tab and saves one picture per tab:
// rf_test.png, rf_signal_collection.png, pinout.png, dfu.png, and for the
// user guides the parts a step points at: rssi_settings.png (the collection
// settings), pinout_list.png (the group list), dfu_form.png (the DFU form).
// With "boards" it instead saves the USB device lists open, as a bench with
// several boards shows them: rf_usb_boards.png and dfu_boards.png (whole
// screen, list popup included).
#include "dfu/dfu_face_dlg.h"
#include "dfu/dfu_face_form.h"
#include "fun/fun.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "main_face/main_dlg.h"
#include "pinout/pinout_list_dlg.h"
#include "pinout/pointout_dlg.h"
#include "rf_signal_collection/rf_signal_collection_dlg.h"
#include "rf_signal_collection/rf_signal_collection_face.h"
#include "rf_test/rf_test_dlg.h"
#include "version/version.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <quazip5/JlCompress.h>

namespace {

void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return done();
}

bool selectByText(QComboBox* box, const QString& part) {
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).contains(part)) {
            box->setCurrentIndex(i);
            return true;
        }
    return false;
}

bool save(MainDlg& dlg, const QString& path) {
    pump(300);
    const bool ok = dlg.grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

// One part of the window, as the guide shows it beside a step.
bool savePart(QWidget* part, const QString& path) {
    pump(100);
    const bool ok = part && part->grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

bool rfTest(MainDlg& dlg, const QString& out) {
    RfTestDlg* rf = dlg.rf_test_face;
    dlg.findChild<QTabWidget*>()->setCurrentIndex(0);
    if (!waitFor(
            [&] { return rf->findPortView(), selectByText(rf->portNumCbx, "RF test board (simulated)"); },
            5000))
        return false;
    rf->portOpenCtrlBt->click();
    rf->rfTxPackNumLEdit->setText(QStringLiteral("500"));
    Q_EMIT rf->rfTxPackNumLEdit->editingFinished();
    rf->rfTxContLEdit->setText(QStringLiteral("3"));
    Q_EMIT rf->rfTxContLEdit->editingFinished();
    rf->rfTxStartBt->click();
    waitFor([&] { return !rf->isTxRunning(); }, 20000);
    rf->flushLogs();
    const bool ok = save(dlg, out + QStringLiteral("/rf_test.png"));
    rf->portOpenCtrlBt->click();
    return ok;
}

bool rssi(MainDlg& dlg, const QString& out) {
    RfSignalCollectionDlg* face = dlg.rf_signal_collection_face;
    dlg.findChild<QTabWidget*>()->setCurrentIndex(1);
    const auto& ui = face->form();
    if (!waitFor([&] { return selectByText(ui.portNumCBox, "RSSI viewer board (simulated)"); }, 5000))
        return false;
    ui.portCtrlButton->click();
    ui.collectionCtrlButton->click();
    pump(4000);
    bool ok = save(dlg, out + QStringLiteral("/rf_signal_collection.png"));
    ok = savePart(ui.settingWidget, out + QStringLiteral("/rssi_settings.png")) && ok;
    ui.collectionCtrlButton->click();
    pump(300);
    ui.portCtrlButton->click();
    return ok;
}

bool pinout(MainDlg& dlg, const QString& out) {
    dlg.findChild<QTabWidget*>()->setCurrentIndex(2);
    PointoutDlg* face = dlg.pinout_face;
    if (!waitFor([&] { return face->initDone(); }, 5000))
        return false;
    // Every other pin on its second function, as after a first pass.
    const PinoutChipData d = face->model().data();
    for (int i = 0; i < d.pins_fun.size(); i += 2)
        if (d.pins_fun[i].size() > 1)
            face->paintPinSelectionUpdated(i, PinoutLibCtrl::getFunName(d.pins_fun[i][1]));
    // A group whose pins others hold: its functions fill the middle pane.
    QListWidget* groups = face->list_dlg->listWidget;
    for (int row = 0; row < groups->count(); ++row) {
        if (face->list_dlg->list_items_state.value(row) == 2) {
            groups->setCurrentRow(row);
            break;
        }
    }
    bool ok = save(dlg, out + QStringLiteral("/pinout.png"));
    return savePart(face->list_dlg, out + QStringLiteral("/pinout_list.png")) && ok;
}

bool dfu(MainDlg& dlg, const QString& out, const QString& work) {
    dlg.findChild<QTabWidget*>()->setCurrentIndex(3);
    DfuFaceDlg* face = dlg.dfu_face;
    const auto& ui = face->form();
    if (!waitFor(
            [&] {
                return face->findUsbDeviceView(), selectByText(ui.usbDeviceCBox, "DFU device (simulated)");
            },
            5000))
        return false;
    // The image of a delivered demo archive.
    const QString archive =
        Fun::getRealPath(gol.version->res_file_path + QLatin1Char('/') + gol.version->rf_test_demo_file);
    const QStringList files = JlCompress::extractDir(archive, work + QStringLiteral("/demo"));
    QString image;
    for (const QString& f : files)
        if (f.endsWith(QLatin1String(".bin")))
            image = f;
    if (image.isEmpty() || !face->loadProgramFileView(image, false)) {
        std::fprintf(stderr, "no demo image in %s\n", qPrintable(archive));
        return false;
    }
    ui.startUpdateBt->click();
    waitFor([&] { return !face->isDownloadRunning() && ui.getVersionBt->isEnabled(); }, 30000);
    const bool ok = save(dlg, out + QStringLiteral("/dfu.png"));
    // The form down to the start button: the steps of a download.
    const int bottom = ui.startUpdateBt->mapTo(face, QPoint(0, ui.startUpdateBt->height() + 6)).y();
    const QString form = out + QStringLiteral("/dfu_form.png");
    const bool form_ok = face->grab(QRect(0, 0, face->width(), bottom)).save(form);
    std::printf("%s %s\n", form_ok ? "saved" : "FAILED", qPrintable(form));
    return form_ok && ok;
}

bool saveScreen(const QString& path) {
    pump(500);
    const bool ok = QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

// The device lists open: the RF test tab's USB page, then the DFU tab.
bool boardLists(MainDlg& dlg, const QString& out) {
    RfTestDlg* rf = dlg.rf_test_face;
    dlg.findChild<QTabWidget*>()->setCurrentIndex(0);
    pump(500);
    rf->findChild<QTabWidget*>(QStringLiteral("conSettingTabWidget"))->setCurrentIndex(1);
    rf->findUsbView();
    rf->usbDevCBox->showPopup();
    bool ok = saveScreen(out + QStringLiteral("/rf_usb_boards.png"));
    rf->usbDevCBox->hidePopup();
    dlg.findChild<QTabWidget*>()->setCurrentIndex(3);
    pump(500);
    DfuFaceDlg* face = dlg.dfu_face;
    face->findUsbDeviceView();
    face->form().usbDeviceCBox->showPopup();
    ok = saveScreen(out + QStringLiteral("/dfu_boards.png")) && ok;
    face->form().usbDeviceCBox->hidePopup();
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lmq-screenshot-tour OUT_DIR [en|cn] [boards]\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    QTemporaryDir work;
    QDir::setCurrent(work.path()); // a fresh settings file
    guiInit(&app);
    gol.language->setModel(argc > 2 && !qstrcmp(argv[2], "cn") ? LGM_CN : LGM_EN);
    bool ok = true;
    {
        MainDlg dlg;
        dlg.resize(1400, 860);
        dlg.show();
        pump(1500);
        if (argc > 3 && !qstrcmp(argv[3], "boards")) {
            ok = boardLists(dlg, out);
        } else {
            ok = rfTest(dlg, out) && ok;
            ok = rssi(dlg, out) && ok;
            ok = pinout(dlg, out) && ok;
            ok = dfu(dlg, out, work.path()) && ok;
        }
        dlg.close();
    }
    guiShutdown();
    return ok ? 0 : 1;
}

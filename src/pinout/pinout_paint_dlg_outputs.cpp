// Saving the chip picture from the drawing pane.
#include "pinout/pinout_paint_dlg.h"

#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/main_requests.h"
#include "pinout/pinout_outputs.h"
#include "pinout/pinout_picture.h"

#include <QFileInfo>
#include <QMessageBox>

void PinoutPaintDlg::savePinoutClicked() {
    // Returns silently when the UI helper is absent or not a FunUi.
    auto* fun = dynamic_cast<FunUi*>(gol.fun.get());
    if (!fun)
        return;
    const QString title = gol.language->getStr(SAVE_CHIP_PICTRUE_STR);
    const ChipPaintInput& in = paintWidget->input();
    QString path;
    // With no pins no file dialog opens, and the error message below is shown with an empty path.
    if (!in.pins_fun.isEmpty()) {
        path = fun->getSaveFile({{QStringLiteral("PNG"), QStringLiteral(".png")}},
                                PinoutOutputs::pictureFileName(in.chip_name, in.chip_type), title,
                                last_picture_dir);
        // An empty path means the dialog was cancelled, so nothing is reported.
        if (path.isEmpty())
            return;
        // Remembered so the next dialog opens in the same folder.
        last_picture_dir = QFileInfo(path).absolutePath();
        path = PinoutOutputs::withSuffix(path, QStringLiteral(".png"));
        if (setSaveChipPinoutPictrue(path)) {
            // On success the saved file is opened, and the failure message is skipped.
            Fun::openRun(path);
            return;
        }
    }
    // When the message cannot be shown, the failure goes to the log instead.
    if (!requestMessageView(title, 0, QMessageBox::Critical, path, gol.language->getStr(SAVE_FAIL_STR)))
        qWarning("picture not saved: %s", qPrintable(path));
}

bool PinoutPaintDlg::setSaveChipPinoutPictrue(const QString& path) {
    if (paintWidget->input().pins_fun.isEmpty())
        return false;
    QString why;
    // The view returns to natural size, as it does for every picture.
    paintWidget->setNoScaleView();
    // Painted from the input and the current rotation at natural size, so the pane's size and zoom
    // do not affect it.
    const QImage picture = PinoutPicture::getPinoutPaintPic(paintWidget->input(), paintWidget->rotate());
    // why receives the encoder's or the file writer's reason for the log.
    if (!PinoutPicture::savePicture(path, picture, &why)) {
        qWarning("picture not saved to %s: %s", qPrintable(path), qPrintable(why));
        return false;
    }
    return true;
}

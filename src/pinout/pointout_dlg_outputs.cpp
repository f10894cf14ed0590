// The pinout tab's exports: the PDF report and the device-tree overlay,
// offered through the File menu. The content comes from the shared output
// code, so the command-line export writes the same files.
#include "pinout/pointout_dlg.h"

#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "pinout/pinout_outputs.h"
#include "pinout/pinout_paint_dlg.h"
#include "pinout/pinout_picture.h"
#include "pinout/pinout_report.h"

#include <QFileInfo>

namespace {

// The folder for a dialog: the first folder remembered, else none.
QString firstFolder(const QString& a, const QString& b) {
    return a.isEmpty() ? b : a;
}

} // namespace

QPair<int, QString> PointoutDlg::savePinoutPdfFile(const QString& title) {
    return saveExport(title, QStringLiteral(".pdf"), &last_pdf_dir, last_overlay_dir,
                      PinoutOutputs::pdfFileName(model().data().chip_name, model().data().chip_type),
                      [this](const QString& path) { return savePinoutReport(path); });
}

QPair<int, QString> PointoutDlg::savePinoutOverlayFile(const QString& title) {
    return saveExport(title, QStringLiteral(".overlay"), &last_overlay_dir, last_pdf_dir,
                      PinoutOutputs::overlayFileName(model().data().chip_name, model().data().chip_type),
                      [this](const QString& path) { return savePinoutOverlayToFile(path); });
}

QPair<int, QString> PointoutDlg::saveExport(const QString& title, const QString& suffix, QString* own_dir,
                                            const QString& other_dir, const QString& offered,
                                            const std::function<bool(const QString&)>& write) {
    auto* fun = dynamic_cast<FunUi*>(gol.fun.get());
    // Without a chip there is nothing to write: no dialog, a plain failure.
    if (!fun || !model().hasChip())
        return {-1, QString()};
    const QString chosen =
        fun->getSaveFile({{suffix.mid(1), suffix}}, offered, title, firstFolder(*own_dir, other_dir));
    if (chosen.isEmpty())
        return {0, QString()};
    *own_dir = QFileInfo(chosen).absolutePath();
    const QString path = PinoutOutputs::withSuffix(chosen, suffix);
    return {write(path) ? 1 : -1, path};
}

bool PointoutDlg::savePinoutReport(const QString& path) {
    if (!model().hasChip()) {
        qWarning("pinout report not written: no current chip");
        return false;
    }
    const PinoutChipData& d = model().data();
    QImage picture = PinoutPicture::getPinoutPaintPic(d);
    if (paint_dlg) {
        // The drawing's picture: natural size, the view's quarter turns.
        paint_dlg->paintWidget->setNoScaleView();
        picture = PinoutPicture::getPinoutPaintPic(paint_dlg->paintWidget->input(),
                                                   paint_dlg->paintWidget->rotate());
    }
    return PinoutReport::savePinoutReport(path, PinoutPicture::reportData(d, picture),
                                          gol.language ? gol.language->getIntModel() : LGM_CN);
}

bool PointoutDlg::savePinoutOverlayToFile(const QString& path) {
    QString why;
    if (!model().hasChip() || !PinoutOutputs::savePinoutOverlay(path, model().data(), &why)) {
        qWarning("overlay not written to %s: %s", qPrintable(path),
                 qPrintable(why.isEmpty() ? QStringLiteral("no current chip") : why));
        return false;
    }
    return true;
}

#pragma once
#include <QImage>
#include <QString>

#include "pinout/pinout_model.h"
#include "pinout/pinout_paint.h"
#include "pinout/pinout_report.h"

// The chip picture of the pinout outputs: the drawing's own painting at
// natural size into an image of the paint size, so it depends neither on
// the pane's size (a collapsed pane gives the same picture) nor on a
// window, and never shows the hover colour or the description box.
namespace PinoutPicture {

QImage getPinoutPaintPic(const PinoutChipData& d, int rotate = 0);
QImage getPinoutPaintPic(const ChipPaintInput& in, int rotate = 0);
// The picture as PNG bytes; false (with the reason) for no picture.
bool pictureBytes(const QImage& image, QByteArray* bytes, QString* why = nullptr);
// PNG through a temporary file renamed over path when complete.
bool savePicture(const QString& path, const QImage& image, QString* why = nullptr);
PinoutReportData reportData(const PinoutChipData& d, const QImage& picture);

} // namespace PinoutPicture

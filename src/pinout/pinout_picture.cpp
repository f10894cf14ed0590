#include "pinout/pinout_picture.h"

#include "fun/png_encode.h"
#include "pinout/pinout_outputs.h"
#include "pinout/pinout_paint.h"
#include "res/icon.h"

namespace PinoutPicture {

QImage getPinoutPaintPic(const PinoutChipData& d, int rotate) {
    if (d.pins_fun.isEmpty() || d.pin_sel_idx.isEmpty())
        return QImage();
    ChipPaintInput in;
    in.chip_name = d.chip_name;
    in.chip_type = d.chip_type;
    in.pin_view = d.chip_view;
    in.pins_fun = d.pins_fun;
    in.pin_sel = d.pin_sel_idx;
    return getPinoutPaintPic(in, rotate);
}

QImage getPinoutPaintPic(const ChipPaintInput& in, int rotate) {
    if (in.pins_fun.isEmpty() || in.pin_sel.isEmpty())
        return QImage();
    // Painted on an opaque white ground: without the alpha channel the PNG
    // encodes in half the time at a sixth of the size, and the PDF needs no
    // soft mask.
    return ChipPaint::renderChipPicture(in, rotate, Icon().getImage(ICON_LUMIQOR_ID))
        .convertToFormat(QImage::Format_RGB32);
}

bool pictureBytes(const QImage& image, QByteArray* bytes, QString* why) {
    if (image.isNull()) {
        if (why)
            *why = QStringLiteral("no picture: no current chip");
        return false;
    }
    return PngEncode::encode(image, bytes, why);
}

bool savePicture(const QString& path, const QImage& image, QString* why) {
    QByteArray bytes;
    return pictureBytes(image, &bytes, why) && PinoutOutputs::saveFile(path, bytes, why);
}

PinoutReportData reportData(const PinoutChipData& d, const QImage& picture) {
    PinoutReportData r;
    r.chip_name = d.chip_name;
    r.pins_fun = d.pins_fun;
    r.pin_sel = d.pin_sel_idx;
    r.picture = picture;
    return r;
}

} // namespace PinoutPicture

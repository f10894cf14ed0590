#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// PNG encoding of opaque pictures (QImage::Format_RGB32) straight through
// libpng: no row filter and the fastest zlib level instead of the adaptive
// filter search at level 6 of Qt's writer. The pixels are the same; only the
// compressed bytes differ. Any other format goes through Qt's writer.
namespace PngEncode {

// PNG bytes of image appended to nothing: *out holds the whole file. False
// with a reason on failure (a null image, an encoder error).
bool encode(const QImage& image, QByteArray* out, QString* why = nullptr);

} // namespace PngEncode

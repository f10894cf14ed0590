#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// PNG encoding straight through libpng: no row filter and the fastest zlib
// level instead of the adaptive filter search at level 6 of Qt's writer. The
// pixels are the same as Qt's writer gives; only the compressed bytes differ.
// Opaque pictures (QImage::Format_RGB32) are written as RGB, straight
// ARGB32 as RGBA; any other format is converted once to whichever of the two
// keeps it (premultiplied alpha back to straight alpha, as Qt's writer does).
// Pixels are written as they are: a high-DPI picture keeps its device pixels.
namespace PngEncode {

// PNG bytes of image: *out holds the whole file. False with a reason on
// failure (a null image, an encoder error).
bool encode(const QImage& image, QByteArray* out, QString* why = nullptr);

// Encodes image and writes it to path through the safe writer: a temporary
// file in the same folder renamed when complete; a target that is not a
// regular file is refused.
bool save(const QString& path, const QImage& image, QString* why = nullptr);

} // namespace PngEncode

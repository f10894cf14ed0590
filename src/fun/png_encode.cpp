#include "fun/png_encode.h"

#include "fun/safe_write.h"

#include <png.h>

namespace {

// No row filter at level 1: a drawing of flat colours compresses best
// unfiltered (smaller than Qt's adaptive filters at level 6), in a fraction
// of the time.
constexpr int kZlibLevel = 1;

struct Sink {
    QByteArray* out;
    bool failed;
};

void writeBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (sink->out->size() + qint64(size) > 0x7fff0000) {
        sink->failed = true;
        png_error(png, "picture too large");
    }
    sink->out->append(reinterpret_cast<const char*>(data), int(size));
}

void flushNothing(png_structp) {}

// Everything between setjmp and a libpng error is plain data: the jump
// skips no destructor. image is RGB32 or ARGB32.
bool encodeRows(const QImage& image, Sink* sink) {
    const bool alpha = image.format() == QImage::Format_ARGB32;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, writeBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(image.dotsPerMeterX()), png_uint_32(image.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, kZlibLevel);
    png_write_info(png, info);
    // A pixel is one 32-bit word 0xAARRGGBB (0xffRRGGBB for RGB32): in
    // memory B, G, R, A on a little-endian machine. RGB drops the fourth byte
    // on the way out.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    if (!alpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
    if (alpha)
        png_set_swap_alpha(png);
    else
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(image.constScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The picture in one of the two formats the rows are written from: shared,
// not copied, when it is in one already.
QImage rowsImage(const QImage& image) {
    const QImage::Format format = image.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

} // namespace

namespace PngEncode {

bool encode(const QImage& image, QByteArray* out, QString* why) {
    out->clear();
    if (image.isNull()) {
        if (why)
            *why = QStringLiteral("no picture");
        return false;
    }
    const QImage rows = rowsImage(image);
    // About a sixth of the raw size for a typical drawing.
    out->reserve(int(qMin<qint64>(qint64(rows.sizeInBytes()) / 4 + 4096, 1 << 28)));
    Sink sink{out, false};
    if (!rows.isNull() && encodeRows(rows, &sink))
        return true;
    out->clear();
    if (why)
        *why = QStringLiteral("PNG encoding failed");
    return false;
}

bool save(const QString& path, const QImage& image, QString* why) {
    QByteArray bytes;
    return encode(image, &bytes, why) && safe_write::writeFile(path, bytes, why);
}

} // namespace PngEncode

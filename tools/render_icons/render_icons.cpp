// Renders the tool's images from their SVG sources:
//   render_icons [<svg folder> <output folder>]
// Defaults: res/image/src -> res/image of this source tree.
//
// Every .ico holds several sizes, 64 x 64 first: the tool loads an icon file as one
// QPixmap, which Qt takes from the first entry, and scales it down for menus and
// views; Windows picks the entry that fits for the window icon. Qt's "ico" writer
// stores one image per file, so each size is encoded by it on its own and the
// entries are then joined under one directory.
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QVector>
#include <QtEndian>
#include <algorithm>
#include <cstdio>

namespace {

// "<name>.svg" in the SVG folder becomes "<name>.ico" in the output folder.
struct Job {
    const char* name;
    QVector<int> sizes; // square .ico sizes, first one is what the tool loads
};

const QVector<int> kIconSizes{64, 48, 32, 24, 16};
// The About dialog shows the first logo entry at its own size (64 x 64).
const QVector<int> kLogoSizes{64, 128, 48, 32, 24, 16};
const QSize kWordmarkSize(400, 100);

const QVector<Job> kJobs{
    {"logo", kLogoSizes},       {"blank", kIconSizes},    {"sel", kIconSizes},
    {"prohibit", kIconSizes},   {"warn", kIconSizes},     {"amp", kIconSizes},
    {"narrow", kIconSizes},     {"suitable", kIconSizes}, {"left_rota", kIconSizes},
    {"right_rota", kIconSizes}, {"settings", kIconSizes}, {"help_file", kIconSizes},
    {"data_file", kIconSizes},  {"pdf_file", kIconSizes},
};

QImage render(QSvgRenderer& svg, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// One image as a complete single-entry .ico file, encoded by Qt's writer.
QByteArray encodeIco(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    return writer.write(image) ? bytes : QByteArray();
}

// ICO layout: 6-byte header (reserved 0, type 1, count), 16-byte directory entries
// whose last 4 bytes are the image data offset, then the image data.
constexpr int kHeaderSize = 6;
constexpr int kEntrySize = 16;

bool isSingleIco(const QByteArray& ico) {
    if (ico.size() <= kHeaderSize + kEntrySize)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(ico.constData());
    return qFromLittleEndian<quint16>(p) == 0 && qFromLittleEndian<quint16>(p + 2) == 1 &&
           qFromLittleEndian<quint16>(p + 4) == 1 &&
           qFromLittleEndian<quint32>(p + kHeaderSize + 12) == quint32(kHeaderSize + kEntrySize);
}

// Qt leaves the row padding of the 1-bit transparency mask uninitialised, so the same
// picture would give different files on every run. Readers ignore those bytes; zeroing
// them keeps the committed files reproducible. Expects Qt's 32-bit BMP entry.
bool clearMaskPadding(QByteArray& ico) {
    const int bmp = kHeaderSize + kEntrySize;
    if (ico.size() < bmp + 40)
        return false;
    auto* p = reinterpret_cast<uchar*>(ico.data()) + bmp;
    const int width = qFromLittleEndian<qint32>(p + 4);
    const int height = qFromLittleEndian<qint32>(p + 8) / 2; // colour rows plus mask rows
    const int headerSize = qFromLittleEndian<qint32>(p);
    if (qFromLittleEndian<quint16>(p + 14) != 32 || width <= 0 || height <= 0)
        return false;
    const int stride = (width + 31) / 32 * 4;
    const int used = (width + 7) / 8;
    const int maskStart = bmp + headerSize + width * height * 4;
    if (ico.size() != maskStart + stride * height)
        return false;
    auto* mask = reinterpret_cast<uchar*>(ico.data()) + maskStart;
    for (int row = 0; row < height; ++row, mask += stride) {
        if (width % 8)
            mask[used - 1] &= uchar(0xff << (8 - width % 8));
        std::fill(mask + used, mask + stride, uchar(0));
    }
    return true;
}

QByteArray joinIco(const QVector<QByteArray>& singles) {
    QByteArray header(kHeaderSize, '\0');
    auto* h = reinterpret_cast<uchar*>(header.data());
    qToLittleEndian<quint16>(1, h + 2);
    qToLittleEndian<quint16>(quint16(singles.size()), h + 4);
    QByteArray entries;
    QByteArray data;
    quint32 offset = quint32(kHeaderSize + kEntrySize * singles.size());
    for (const QByteArray& ico : singles) {
        QByteArray entry = ico.mid(kHeaderSize, kEntrySize);
        const QByteArray image = ico.mid(kHeaderSize + kEntrySize);
        qToLittleEndian<quint32>(offset, reinterpret_cast<uchar*>(entry.data()) + 12);
        entries += entry;
        data += image;
        offset += quint32(image.size());
    }
    return header + entries + data;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}

// Reads the written file back, so a broken join never ends up in the repository.
bool checkIco(const QString& path, const QVector<int>& sizes) {
    QImageReader reader(path, "ico");
    if (reader.imageCount() != sizes.size())
        return false;
    for (int i = 0; i < sizes.size(); ++i) {
        if (!reader.jumpToImage(i) || reader.read().size() != QSize(sizes[i], sizes[i]))
            return false;
    }
    return true;
}

bool makeIco(QSvgRenderer& svg, const Job& job, const QString& path) {
    QVector<QByteArray> singles;
    for (int size : job.sizes) {
        QByteArray ico = encodeIco(render(svg, QSize(size, size)));
        if (!isSingleIco(ico) || !clearMaskPadding(ico))
            return false;
        singles.append(ico);
    }
    return writeFile(path, joinIco(singles)) && checkIco(path, job.sizes);
}

bool makePng(QSvgRenderer& svg, const QSize& size, const QString& path) {
    QImageWriter writer(path, "png");
    return writer.write(render(svg, size)) && QImage(path).size() == size;
}

bool loadSvg(QSvgRenderer& svg, const QString& path) {
    if (svg.load(path) && svg.isValid())
        return true;
    std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
    return false;
}

bool report(bool ok, const QString& path) {
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 1 && argc != 3) {
        std::fprintf(stderr, "usage: render_icons [<svg folder> <output folder>]\n");
        return 2;
    }
    const QDir out(argc == 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(LMQ_IMAGE_DIR));
    const QDir src(argc == 3 ? QString::fromLocal8Bit(argv[1]) : out.filePath(QStringLiteral("src")));
    if (!QImageWriter::supportedImageFormats().contains("ico")) {
        std::fprintf(stderr, "this Qt has no \"ico\" image writer (qico plug-in)\n");
        return 1;
    }
    bool ok = true;
    QSvgRenderer svg;
    for (const Job& job : kJobs) {
        const QString name = QString::fromLatin1(job.name);
        const QString target = out.filePath(name + QStringLiteral(".ico"));
        ok = loadSvg(svg, src.filePath(name + QStringLiteral(".svg"))) &&
             report(makeIco(svg, job, target), target) && ok;
    }
    const QString wordmark = out.filePath(QStringLiteral("lumiqor.png"));
    ok = loadSvg(svg, src.filePath(QStringLiteral("lumiqor.svg"))) &&
         report(makePng(svg, kWordmarkSize, wordmark), wordmark) && ok;
    return ok ? 0 : 1;
}

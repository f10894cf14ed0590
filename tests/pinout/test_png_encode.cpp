// PNG bytes of the chip picture: the same pixels as the picture, read back
// by Qt's decoder and by the command-line image converter; odd sizes and
// noisy rows (every filter byte exercised); pictures with transparency keep it;
// every format the tool's pictures come in decodes to what Qt's own writer
// gives; the file goes through the safe writer.
#include "fun/png_encode.h"
#include "pinout/pinout_paint.h"
#include "test_util.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a square chip with per_side pins on each of the four sides, each pin offering two
// functions. Pin i is named P(i/8).(i%8), so pin 10 is "P1.2". Pins whose index is a multiple of
// three select nothing (-1) and all others select function 1, so pin 0 is -1 and pins 1 and 2 are
// 1.
ChipPaintInput chip(int per_side) {
    ChipPaintInput in;
    in.pin_view = {per_side, per_side, per_side, per_side};
    for (int i = 0; i < 4 * per_side; ++i) {
        const QString name = QStringLiteral("P%1.%2").arg(i / 8).arg(i % 8);
        in.pins_fun.append({{name, "IO", name, name}, {"UART_TX", "O", "tx", "tx"}});
        in.pin_sel.append({i % 3 ? 1 : -1, PinoutLibCtrl::IO_PIN});
    }
    return in;
}

// Fills an opaque RGB32 picture with random colours. A fixed seed gives the same pixels on every
// run. Alpha is forced to 0xff so the picture still compares equal after a decode that keeps no
// alpha.
QImage noise(int w, int h, quint32 seed) {
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator gen(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = 0xff000000u | (gen.generate() & 0xffffffu);
    }
    return img;
}

// Pixels as packed RGB bytes, rows top to bottom.
QByteArray rgbBytes(const QImage& image) {
    // RGB888 gives three bytes per pixel with no alpha. Only width*3 bytes of each row are copied,
    // so any padding at the end of a scan line is left out: a 333-wide row gives 999 bytes.
    const QImage img = image.convertToFormat(QImage::Format_RGB888);
    QByteArray out;
    for (int y = 0; y < img.height(); ++y)
        out.append(reinterpret_cast<const char*>(img.constScanLine(y)), img.width() * 3);
    return out;
}

// The converter's binary PPM of a PNG file: its pixel bytes, or empty.
QByteArray convertedPixels(const QString& png, QSize* size) {
    // Asks the command-line converter to write the PNG as an 8-bit binary PPM on its standard
    // output, with metadata stripped.
    QProcess p;
    p.start(QStringLiteral("convert"), {png, QStringLiteral("-strip"), QStringLiteral("-depth"),
                                        QStringLiteral("8"), QStringLiteral("ppm:-")});
    // A run that times out after 60 s or exits with a non-zero code yields an empty result and
    // leaves *size untouched.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QByteArray ppm = p.readAllStandardOutput();
    // "P6", width, height, maximum, each followed by one blank.
    QList<QByteArray> fields;
    int at = 0;
    // Each pass skips leading blanks and then takes one token, until four header tokens are read
    // or the data ends.
    while (fields.size() < 4 && at < ppm.size()) {
        while (at < ppm.size() && QChar(ppm[at]).isSpace())
            ++at;
        const int start = at;
        while (at < ppm.size() && !QChar(ppm[at]).isSpace())
            ++at;
        fields << ppm.mid(start, at - start);
    }
    // Only a P6 header with a maximum of 255, one byte per channel, is accepted, so the result
    // lines up byte for byte with rgbBytes.
    if (fields.size() < 4 || fields[0] != "P6" || fields[3] != "255")
        return {};
    *size = QSize(fields[1].toInt(), fields[2].toInt());
    // at stands on the single blank after the maximum, so the pixel data starts one byte further
    // on.
    return ppm.mid(at + 1);
}

} // namespace

class TestPngEncode : public QObject {
    Q_OBJECT
private slots:
    void samePixels_data();
    void samePixels();
    void transparencyKept();
    void sameAsQtWriter_data();
    void sameAsQtWriter();
    void savedSafely();
    void nullRefused();
};

// The chip pictures are converted to RGB32 so they compare directly with the decoded images. The
// odd sizes (1x1, 333x17, 1x40) exercise rows of a single pixel and row lengths that are not a
// multiple of four bytes.
void TestPngEncode::samePixels_data() {
    QTest::addColumn<QImage>("image");
    QTest::newRow("chip picture")
        << ChipPaint::renderChipPicture(chip(12), 0, QImage()).convertToFormat(QImage::Format_RGB32);
    QTest::newRow("chip picture turned")
        << ChipPaint::renderChipPicture(chip(5), 90, QImage()).convertToFormat(QImage::Format_RGB32);
    QTest::newRow("one pixel") << noise(1, 1, 1);
    QTest::newRow("noise, odd width") << noise(333, 17, 2);
    QTest::newRow("one column") << noise(1, 40, 3);
}

void TestPngEncode::samePixels() {
    QFETCH(QImage, image);
    QByteArray png;
    // Every row is checked twice. Qt's decoder must give back the same size and pixels, and the
    // external converter must give the same RGB bytes from a file holding the PNG.
    QVERIFY(PngEncode::encode(image, &png));
    // The output must begin with the eight-byte PNG signature.
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage back = QImage::fromData(png, "png");
    QCOMPARE(back.size(), image.size());
    QCOMPARE(back.convertToFormat(QImage::Format_RGB32), image);

    // The temporary directory and the file written into it are removed when dir goes out of scope.
    QTemporaryDir dir;
    QFile f(dir.filePath("p.png"));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(png) == png.size());
    f.close();
    QSize size;
    const QByteArray pixels = convertedPixels(f.fileName(), &size);
    QCOMPARE(size, image.size());
    QVERIFY(pixels == rgbBytes(image));
}

void TestPngEncode::transparencyKept() {
    // Alpha 77 on every pixel plus one pixel that is fully transparent. The decoded ARGB32 values
    // must match exactly, so both the partial alpha and the zero pixel have to survive the round
    // trip.
    QImage img(20, 10, QImage::Format_ARGB32);
    img.fill(QColor(10, 200, 30, 77));
    img.setPixelColor(3, 4, QColor(0, 0, 0, 0));
    QByteArray png;
    QVERIFY(PngEncode::encode(img, &png));
    const QImage back = QImage::fromData(png, "png").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(back, img);
}

namespace {

// Half-transparent noise, premultiplied or not.
QImage translucent(int w, int h, QImage::Format format) {
    // Random 32-bit values also randomise alpha. Converting to the premultiplied format then
    // changes the stored channel values, which tests the encoder's un-premultiplying.
    QImage img(w, h, QImage::Format_ARGB32);
    QRandomGenerator gen(7);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = gen.generate();
    }
    return img.convertToFormat(format);
}

} // namespace

void TestPngEncode::sameAsQtWriter_data() {
    QTest::addColumn<QImage>("image");
    // Antialiased edges give pixels with partial alpha, stored premultiplied.
    QImage painted(50, 30, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    {
        QPainter p(&painted);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(200, 30, 60, 128));
        p.drawEllipse(QRect(5, 5, 40, 20));
    }
    QTest::newRow("ARGB32") << translucent(37, 11, QImage::Format_ARGB32);
    QTest::newRow("ARGB32 premultiplied") << translucent(37, 11, QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("painted, premultiplied") << painted;
    QTest::newRow("chip picture as drawn")
        << ChipPaint::renderChipPicture(chip(4), 0, QImage()); // premultiplied, opaque
    QTest::newRow("RGB888") << noise(21, 9, 4).convertToFormat(QImage::Format_RGB888);
    QTest::newRow("grey") << noise(21, 9, 5).convertToFormat(QImage::Format_Grayscale8);
    // A grab on a high-DPI screen: the device pixels are the picture.
    QImage hidpi = noise(40, 20, 6);
    // The picture stays 40x20 device pixels with a logical size of 20x10. The size check below
    // expects the 40x20.
    hidpi.setDevicePixelRatio(2);
    QTest::newRow("device pixel ratio 2") << hidpi;
}

void TestPngEncode::sameAsQtWriter() {
    QFETCH(QImage, image);
    QByteArray ours, qts;
    QVERIFY(PngEncode::encode(image, &ours));
    // Qt's own PNG writer fills qts through the buffer; both outputs are then decoded and compared
    // in ARGB32.
    QBuffer buffer(&qts);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(QImageWriter(&buffer, "png").write(image));
    const QImage back = QImage::fromData(ours, "png");
    const QImage qt_back = QImage::fromData(qts, "png");
    QCOMPARE(back.size(), image.size()); // device pixels, not the logical size
    // Opaque formats such as RGB888 and grey must decode without an alpha channel, and the ARGB
    // rows with one.
    QCOMPARE(back.hasAlphaChannel(), image.hasAlphaChannel());
    QCOMPARE(back.convertToFormat(QImage::Format_ARGB32), qt_back.convertToFormat(QImage::Format_ARGB32));
}

void TestPngEncode::savedSafely() {
    QTemporaryDir dir;
    const QImage image = noise(9, 4, 8);
    QVERIFY(PngEncode::save(dir.filePath("p.png"), image));
    QCOMPARE(QImage(dir.filePath("p.png")).convertToFormat(QImage::Format_RGB32), image);
    // A named pipe is left alone (and the writer does not wait for a reader).
    QVERIFY(makeNode(dir.filePath("fifo.png"), "fifo"));
    QString why;
    QVERIFY(!PngEncode::save(dir.filePath("fifo.png"), image, &why));
    QVERIFY(!why.isEmpty());
    QCOMPARE(nodeKind(dir.filePath("fifo.png")), QString("fifo"));
    // Exactly two entries remain, p.png and the pipe, so a refused save leaves no extra file in
    // the directory. QDir::System is needed for the pipe to be listed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 2);
}

void TestPngEncode::nullRefused() {
    // The output starts non-empty so the test can show that a refused null image clears it.
    QByteArray png("stale");
    QString why;
    QVERIFY(!PngEncode::encode(QImage(), &png, &why));
    QVERIFY(png.isEmpty());
    QVERIFY(!why.isEmpty());
}

QTEST_MAIN(TestPngEncode)
#include "test_png_encode.moc"

#pragma once
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QFontMetrics;
class QIODevice;
class QPainter;
class QPdfWriter;
class SafeSaveFile;

// The page-layout engine of the pinout report: A3 pages at 120 dpi without
// margins, each with a head (text and rule) and a tail (rule and page
// number), titles, a picture and a table whose cells wrap over as many
// lines and pages as they need. All lengths are device pixels.
//
// The file is written to a temporary file beside the target and renamed
// over it only by setSaveOver, so a failed or abandoned report never
// replaces an existing file. GUI thread (or any thread with a
// QGuiApplication for the fonts).
class PinoutConfigToPdf {
public:
    static constexpr int kDpi = 120;
    static constexpr int kHeadHeight = 120;
    static constexpr int kTailHeight = 60;
    static constexpr int kMargin = 60;
    static constexpr int kTitleHeight = 50;
    static constexpr int kHeadFontMax = 30;
    static constexpr int kHeadFontMin = 11;
    static constexpr int kTailFontSize = 20;
    static constexpr int kTitleFontSize = 30;
    static constexpr int kGridFontSize = 16;
    static constexpr int kRowHeight = kGridFontSize + kGridFontSize / 2;
    static constexpr int kGridStart = 60;
    static constexpr int kCellPad = 10;

    PinoutConfigToPdf();
    // An unfinished report is dropped: its temporary file is removed.
    ~PinoutConfigToPdf();
    PinoutConfigToPdf(const PinoutConfigToPdf&) = delete;
    PinoutConfigToPdf& operator=(const PinoutConfigToPdf&) = delete;

    // Opens the painter on a new report at path; doc_title and creator go
    // into the document information. False when the file cannot be made.
    bool setSaveToPdf(const QString& path, const QString& doc_title = QString(),
                      const QString& creator = QString());
    // The same on a device the caller owns and keeps open (a buffer for a
    // report that is put in place together with other files).
    bool setSaveToDevice(QIODevice* device, const QString& doc_title = QString(),
                         const QString& creator = QString());
    void setHeadText(const QString& head_txt);
    bool drawPageHeadTail(bool new_page = false);
    // hor/ver: 0 left/top, 1 centred, 2 right/bottom, in the body area.
    bool drawPageImage(const QImage& image, int hor = 1, int ver = 1);
    bool drawPageTitle(const QString& title);
    // The first row is the header; shead < 0 starts kGridStart below the
    // body's top.
    bool drawPageGrid(const QList<QStringList>& grid_val, int shead = 0);
    // Ends the painter and puts the file in place (a device is left to its
    // owner); false when any step of the report failed.
    bool setSaveOver();

    int pageCount() const { return page; }
    int headFontSize() const { return head_font.pixelSize(); }
    int pageWidth() const { return page_w; }
    int pageHeight() const { return page_h; }

    // The part of text that starts a line of a cell of the given width:
    // the longest prefix (shorter than text) that fits width - kCellPad,
    // ended at its last CJK ideograph or blank when it has one; never
    // empty, so a wrap always moves on.
    static QString findGridFontWidthStr(const QString& text, const QFontMetrics& fm, int width);
    // Widest text per column plus kCellPad; the last column takes the rest
    // of total but keeps at least a fifth of it, the others giving way.
    static QList<int> calcGridWidths(const QList<QStringList>& grid, const QFont& head_font,
                                     const QFont& body_font, int total);
    // Size from kHeadFontMax down whose text fits width x height; else
    // kHeadFontMin.
    static int fitHeadFontSize(const QString& text, const QFont& base, int width, int height);

    static QFont pdfFont(int pixel_size, bool bold, bool italic = false);

private:
    bool begin(QIODevice* device, const QString& doc_title, const QString& creator);
    int bodyTop() const { return kHeadHeight; }
    int bodyBottom() const { return page_h - kTailHeight; }
    void drawGridLine(const QList<int>& widths, const QStringList& cells, int y, int wrap_col,
                      const QFont& font);

    std::unique_ptr<SafeSaveFile> file;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    QString head_text;
    QFont head_font;
    int page = 0;
    int page_w = 0;
    int page_h = 0;
    bool failed = false;
};

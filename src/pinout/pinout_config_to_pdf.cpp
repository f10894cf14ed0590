/*
 * Lays out and writes the pinout report as a PDF. setSaveToPdf or setSaveToDevice opens a
 * QPdfWriter with a QPainter on it, the draw calls paint the current page, and setSaveOver ends
 * the painter and, for a path, commits the file. Every draw call checks the painter first, so each
 * returns false until a report is open. A grid's rightmost overflowing cell is split by
 * findGridFontWidthStr over further lines. A line that would cross the tail starts a new page
 * through drawPageHeadTail, whose failure is kept in failed for setSaveOver.
 */
#include "pinout/pinout_config_to_pdf.h"
#include "fun/safe_write.h"

#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

const QColor kHeaderColor(0, 170, 255);
const QColor kTitleColor(0, 170, 255);
constexpr int kRuleWidth = 5;
constexpr int kTextIndent = 5;
constexpr int kCentredColumns = 3; // Number, Name, Type

// A wrapped line may end after a blank or after any character in U+4E00..U+9FFF, so a run of those
// ideographs can break between any two of them.
bool isLineBreakChar(QChar c) {
    return c == QLatin1Char(' ') || (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF);
}

// Position n moved back off the middle of a surrogate pair.
int codePointBoundary(const QString& text, int n) {
    // Only a low surrogate directly after a high one counts as the middle of a pair; n at either
    // end of the text comes back unchanged.
    if (n > 0 && n < text.size() && text.at(n).isLowSurrogate() && text.at(n - 1).isHighSurrogate())
        return n - 1;
    return n;
}

// The longest prefix of text, at most max_len long, no wider than avail.
// Widths grow with the prefix, so the search brackets the answer first and
// measures little more than one line's worth of text.
int fittingPrefixLength(const QString& text, const QFontMetrics& fm, int avail, int max_len) {
    const auto fits = [&](int n) { return fm.horizontalAdvance(text.left(n)) <= avail; };
    // lo starts at 0 without a measurement, so when not even one character fits the result is 0.
    int lo = 0;
    int hi = 64;
    // Doubling from 64: for a 200-character text whose first 100 characters fit, 64 fits and 128
    // does not, so the bisection runs only between 64 and 128 and settles on lo = 100.
    while (hi < max_len && fits(hi)) {
        lo = hi;
        hi *= 2;
    }
    hi = qMin(hi, max_len);
    if (fits(hi))
        return hi;
    // Bisection keeps lo fitting and hi not fitting until they are adjacent.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid;
    }
    return codePointBoundary(text, lo);
}

int firstCodePointLength(const QString& text) {
    // Gives 2 for a surrogate pair, so a forced one-character line keeps the pair whole; an empty
    // text gives 1.
    return text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate() ? 2 : 1;
}

} // namespace

PinoutConfigToPdf::PinoutConfigToPdf() : head_font(pdfFont(kHeadFontMax, true)) {}

PinoutConfigToPdf::~PinoutConfigToPdf() {
    // The painter is ended before the writer it paints on goes, and the writer before the file it
    // writes to is cancelled.
    if (painter && painter->isActive())
        painter->end();
    painter.reset();
    writer.reset();
    if (file)
        file->cancelWriting();
}

QFont PinoutConfigToPdf::pdfFont(int pixel_size, bool bold, bool italic) {
    QFont font(QStringLiteral("Times New Roman"));
    // The serif hint lets Qt pick a serif face where this family is not installed.
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

bool PinoutConfigToPdf::setSaveToPdf(const QString& path, const QString& doc_title, const QString& creator) {
    // Painter first, so it never outlives the writer it paints on.
    painter.reset();
    writer.reset();
    file = std::make_unique<SafeSaveFile>(path);
    // When the file cannot be opened no painter is made, so later draw calls and setSaveOver
    // return false.
    if (!file->open(QIODevice::WriteOnly)) {
        file.reset();
        return false;
    }
    if (begin(file.get(), doc_title, creator))
        return true;
    file->cancelWriting();
    file.reset();
    return false;
}

bool PinoutConfigToPdf::setSaveToDevice(QIODevice* device, const QString& doc_title, const QString& creator) {
    painter.reset();
    writer.reset();
    // Without a file, setSaveOver only ends the painter and leaves the device to the caller.
    file.reset();
    return begin(device, doc_title, creator);
}

bool PinoutConfigToPdf::begin(QIODevice* device, const QString& doc_title, const QString& creator) {
    writer = std::make_unique<QPdfWriter>(device);
    writer->setPageSize(QPageSize(QPageSize::A3));
    writer->setPageOrientation(QPageLayout::Portrait);
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    writer->setResolution(kDpi);
    writer->setTitle(doc_title);
    writer->setCreator(creator);
    painter = std::make_unique<QPainter>();
    if (!painter->begin(writer.get())) {
        painter.reset();
        writer.reset();
        return false;
    }
    // The pixel size follows from A3, the zero margins and kDpi, so it is read only after all
    // three are set.
    page_w = writer->width();
    page_h = writer->height();
    page = 1;
    failed = false;
    return true;
}

int PinoutConfigToPdf::fitHeadFontSize(const QString& text, const QFont& base, int width, int height) {
    QFont font = base;
    // The first size, going down, whose one-line width and line height both fit wins; when none
    // does, kHeadFontMin is used and the text overflows.
    for (int size = kHeadFontMax; size >= kHeadFontMin; --size) {
        font.setPixelSize(size);
        const QFontMetrics fm(font);
        if (fm.horizontalAdvance(text) <= width && fm.height() <= height)
            return size;
    }
    return kHeadFontMin;
}

void PinoutConfigToPdf::setHeadText(const QString& head_txt) {
    head_text = head_txt;
    // page_w is 0 before a report is opened, and then the fixed width is used; the height limit is
    // the head band less 10 pixels.
    const int width = (page_w > 0 ? page_w : 1403) - 2 * kMargin;
    head_font.setPixelSize(fitHeadFontSize(head_txt, head_font, width, kHeadHeight - 10));
}

bool PinoutConfigToPdf::drawPageHeadTail(bool new_page) {
    if (!painter)
        return false;
    if (new_page) {
        // A failed page break does not stop drawing; it sets failed, which makes setSaveOver
        // return false, and the page number advances either way.
        if (!writer->newPage())
            failed = true;
        ++page;
    }
    painter->save();
    QPen rule(Qt::black, kRuleWidth, Qt::SolidLine, Qt::FlatCap);
    painter->setPen(rule);
    const int head_y = kHeadHeight - kRuleWidth;
    painter->drawLine(kMargin, head_y, page_w - kMargin, head_y);
    const int tail_y = page_h - kTailHeight;
    painter->drawLine(kMargin, tail_y, page_w - kMargin, tail_y);

    painter->setFont(head_font);
    const QFontMetrics head_fm = painter->fontMetrics();
    // Right-aligned to the margin, baseline half a line above the head rule.
    painter->drawText(page_w - kMargin - head_fm.horizontalAdvance(head_text), head_y - head_fm.height() / 2,
                      head_text);
    painter->setFont(pdfFont(kTailFontSize, true));
    const QFontMetrics tail_fm = painter->fontMetrics();
    const QString number = QString::number(page);
    // Centred, baseline one line plus 10 pixels below the tail rule.
    painter->drawText((page_w - tail_fm.horizontalAdvance(number)) / 2, tail_y + 10 + tail_fm.height(),
                      number);
    painter->restore();
    return true;
}

bool PinoutConfigToPdf::drawPageImage(const QImage& image, int hor, int ver) {
    if (!painter || image.isNull())
        return false;
    QSize size = image.size();
    const int body_h = bodyBottom() - bodyTop();
    // Never enlarged: narrowed first to the whole page width (margins not kept), then lowered to
    // the body height, keeping the aspect ratio; 2000x1000 on a 1000-pixel page becomes 1000x500.
    if (size.width() > page_w)
        size = size.scaled(page_w, size.height(), Qt::KeepAspectRatio);
    if (size.height() > body_h)
        size = size.scaled(size.width(), body_h, Qt::KeepAspectRatio);
    const auto place = [](int mode, int room, int len) {
        // Any mode other than 0 or 2 centres, so an out-of-range value acts like 1.
        return mode == 0 ? 0 : mode == 2 ? room - len : (room - len) / 2;
    };
    const QRect target(place(hor, page_w, size.width()), bodyTop() + place(ver, body_h, size.height()),
                       size.width(), size.height());
    painter->drawImage(target, image);
    return true;
}

bool PinoutConfigToPdf::drawPageTitle(const QString& title) {
    if (!painter)
        return false;
    painter->save();
    painter->setPen(kTitleColor);
    painter->setFont(pdfFont(kTitleFontSize, true, true));
    painter->drawText(kMargin, bodyTop() + kTitleHeight - 10, title);
    painter->restore();
    return true;
}

QString PinoutConfigToPdf::findGridFontWidthStr(const QString& text, const QFontMetrics& fm, int width) {
    if (text.isEmpty())
        return text;
    // max_len stops short of the last UTF-16 unit (moved off a surrogate pair), so for a text of
    // more than one character the part is shorter than the text.
    const int max_len = codePointBoundary(text, text.size() - 1);
    int n = fittingPrefixLength(text, fm, width - kCellPad, max_len);
    // Not one character fits: the first is taken anyway so the wrap still moves on, and
    // drawGridLine clips it to the cell.
    if (n <= 0)
        n = firstCodePointLength(text);
    const QString rest = text.left(n);
    // Backs up to the last blank or ideograph and keeps it; for "GPIO output mode" with room for
    // "GPIO outpu" the part is "GPIO ". With none, the cut falls mid-word.
    for (int i = rest.size() - 1; i >= 0; --i) {
        if (isLineBreakChar(rest.at(i)))
            return rest.left(i + 1);
    }
    return rest;
}

QList<int> PinoutConfigToPdf::calcGridWidths(const QList<QStringList>& grid, const QFont& head_font,
                                             const QFont& body_font, int total) {
    int cols = 0;
    // The longest row sets the column count; shorter rows leave their trailing columns unmeasured.
    for (const QStringList& row : grid)
        cols = qMax(cols, int(row.size()));
    QList<int> widths;
    for (int c = 0; c < cols; ++c)
        widths.append(0);
    const QFontMetrics head_fm(head_font);
    const QFontMetrics body_fm(body_font);
    for (int r = 0; r < grid.size(); ++r) {
        const QFontMetrics& fm = r == 0 ? head_fm : body_fm;
        for (int c = 0; c < grid.at(r).size(); ++c)
            widths[c] = qMax(widths.at(c), fm.horizontalAdvance(grid.at(r).at(c)) + kCellPad);
    }
    if (cols == 0)
        return widths;
    int others = 0;
    for (int c = 0; c + 1 < cols; ++c)
        others += widths.at(c);
    const int min_last = cols > 1 ? total / 5 : total;
    // With total 1000 and three columns: widths 300, 400 leave the last 300, above its 200
    // minimum; widths 500, 500 leave nothing, so they scale by 800/1000 to 400, 400 and the last
    // gets 200. One column takes all of total.
    if (total - others < min_last) {
        // The last column (descriptions) keeps room to wrap in; the others
        // shrink in proportion and cut what no longer fits.
        const int room = total - min_last;
        int sum = 0;
        for (int c = 0; c + 1 < cols; ++c) {
            // qint64 keeps the product from overflowing; rounding down keeps sum at most room, so
            // the last column gets at least min_last.
            widths[c] = int(qint64(widths.at(c)) * room / qMax(others, 1));
            sum += widths.at(c);
        }
        others = sum;
    }
    // The last column takes the remainder, so the widths add up to total.
    widths[cols - 1] = total - others;
    return widths;
}

void PinoutConfigToPdf::drawGridLine(const QList<int>& widths, const QStringList& cells, int y, int wrap_col,
                                     const QFont& font) {
    const QFontMetrics fm(font);
    painter->setFont(font);
    int x = kMargin;
    for (int c = 0; c < widths.size(); ++c) {
        const int w = widths.at(c);
        // Each cell draws its left border; the closing right border follows the loop.
        painter->drawLine(x, y, x, y + kRowHeight);
        QString text = cells.value(c);
        // Cells other than the wrap column are cut to their fitting prefix; the wrap column
        // arrives already split by drawPageGrid.
        if (c != wrap_col && fm.horizontalAdvance(text) + kCellPad > w)
            text = text.left(fittingPrefixLength(text, fm, w - kCellPad, text.size()));
        if (!text.isEmpty()) {
            const int tw = fm.horizontalAdvance(text);
            const int tx = c < kCentredColumns ? x + (w - tw) / 2 : x + kTextIndent;
            // A forced single character or a cell narrower than kCellPad can still overflow, and
            // only then is drawing clipped to the cell.
            const bool clip = tw + kCellPad > w;
            if (clip)
                painter->setClipRect(QRect(x, y, w, kRowHeight));
            painter->drawText(tx, y + fm.height(), text);
            if (clip)
                painter->setClipping(false);
        }
        x += w;
    }
    painter->drawLine(x, y, x, y + kRowHeight);
}

bool PinoutConfigToPdf::drawPageGrid(const QList<QStringList>& grid_val, int shead) {
    if (!painter)
        return false;
    const QFont head = pdfFont(kGridFontSize, true);
    const QFont body = pdfFont(kGridFontSize, false);
    const int table_w = page_w - 2 * kMargin;
    const QList<int> widths = calcGridWidths(grid_val, head, body, table_w);
    const int right = kMargin + table_w;
    painter->save();
    painter->setPen(QPen(Qt::black, 1));
    // shead defaults to 0, so the table starts at the body top unless a negative value asks for
    // kGridStart.
    int y = bodyTop() + (shead < 0 ? kGridStart : shead);
    for (int r = 0; r < grid_val.size(); ++r) {
        const QFont& font = r == 0 ? head : body;
        const QFontMetrics fm(font);
        QStringList cells = grid_val.at(r);
        int wrap_col = -1;
        // Only the rightmost overflowing column of a row wraps; overflowing columns left of it are
        // cut.
        for (int c = qMin(int(cells.size()), int(widths.size())) - 1; c >= 0 && wrap_col < 0; --c) {
            if (fm.horizontalAdvance(cells.at(c)) + kCellPad > widths.at(c))
                wrap_col = c;
        }
        QString carried = wrap_col >= 0 ? cells.at(wrap_col) : QString();
        // Each pass draws one line of the row: the first with all cells, later ones with only the
        // carried part of the wrap column.
        for (bool first = true;; first = false) {
            // The top rule is redrawn on the new page only when the row itself starts there.
            if (y + kRowHeight > bodyBottom()) {
                drawPageHeadTail(true);
                painter->setPen(QPen(Qt::black, 1));
                y = bodyTop();
                if (first)
                    painter->drawLine(kMargin, y, right, y);
            }
            // The header fill repeats on every line of a wrapped header row.
            if (r == 0) {
                painter->fillRect(QRect(kMargin, y, table_w, kRowHeight), kHeaderColor);
                if (first)
                    painter->drawLine(kMargin, y, right, y);
            }
            bool done = true;
            if (wrap_col >= 0) {
                QString part = carried;
                // part is the whole remainder when it fits, else a prefix that leaves a non-empty
                // remainder and so another pass.
                if (fm.horizontalAdvance(carried) + kCellPad > widths.at(wrap_col)) {
                    part = findGridFontWidthStr(carried, fm, widths.at(wrap_col));
                    done = false;
                }
                carried = carried.mid(part.size());
                // Later lines clear the other cells and pad the list up to wrap_col, so only the
                // continuation shows.
                if (!first)
                    cells = QStringList();
                while (cells.size() <= wrap_col)
                    cells.append(QString());
                cells[wrap_col] = part;
                done = done || carried.isEmpty();
            }
            drawGridLine(widths, cells, y, wrap_col, font);
            y += kRowHeight;
            // The bottom rule goes only under the row's last line, so wrapped lines read as one
            // row.
            if (done) {
                painter->drawLine(kMargin, y, right, y);
                break;
            }
        }
    }
    painter->restore();
    return true;
}

bool PinoutConfigToPdf::setSaveOver() {
    if (!painter)
        return false;
    // Painter ended and writer released before the commit, so the committed file holds the
    // finished document.
    const bool ended = painter->end();
    painter.reset();
    writer.reset();
    if (!file)
        return ended && !failed;
    // A failed page break, end or commit cancels the temporary file.
    const bool ok = ended && !failed && file->commit();
    if (!ok)
        file->cancelWriting();
    file.reset();
    return ok;
}

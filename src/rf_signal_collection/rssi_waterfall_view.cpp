/*
 * Paints the last scans of an RssiHistory as a picture with one pixel per channel and scan.
 * refresh() rebuilds that picture from the history, and paintEvent() stretches it between the
 * pixel columns that the column source (the bar chart) reports, with a row axis on the left and a
 * colour bar on the right. Changing the range or history repaints nothing until refresh() runs.
 */
#include "rf_signal_collection/rssi_waterfall_view.h"

#include "rf_signal_collection/rssi_chart_view.h"
#include "rf_signal_collection/rssi_history.h"

#include <QPainter>
#include <cmath>

namespace {
// These margins reserve room: on the left for the row labels and turned title, on the right (also
// returned by scaleRoom()) for the colour bar and its labels.
constexpr int kLeft = 44;  // the row axis
constexpr int kRight = 58; // the colour bar and its labels
constexpr int kTopMargin = 18;
constexpr int kBottomMargin = 4;
constexpr int kBarWidth = 12;
} // namespace

RssiWaterfallView::RssiWaterfallView(QWidget* parent)
    : QWidget(parent), picture(RssiHistory::CHANNELS, RssiHistory::WATERFALL_ROWS, QImage::Format_RGB32) {
    picture.fill(RssiHistory::NO_VALUE_COLOR);
    // paintEvent fills the whole rect itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The new range only shows after refresh(), which recolours the picture.
void RssiWaterfallView::setRange(int b, int t) {
    bottom = b;
    top = t;
}

void RssiWaterfallView::setTitle(const QString& text, const QString& label, const QString& rows) {
    title = text;
    count_label = label;
    row_title = rows;
    update();
}

int RssiWaterfallView::scaleRoom() {
    return kRight;
}

void RssiWaterfallView::refresh() {
    // Filling first leaves rows without a scan, and channels without a valid value, in the
    // no-value colour.
    picture.fill(RssiHistory::NO_VALUE_COLOR);
    scans = source ? source->waterfallRows() : 0;
    for (int row = 0; row < scans; ++row) {
        // waterfallScan counts oldest first, so row 0 takes the last index. With 200 scans, row 0
        // reads waterfallScan(199).
        const RssiHistory::Scan& scan = source->waterfallScan(scans - 1 - row); // newest on top
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
        for (int ch = 0; ch < RssiHistory::CHANNELS; ++ch) {
            int dbm = 0;
            // valueAt rejects channels outside the scan's lower..lower+size span, so a
            // partial-range scan leaves the other cells unset.
            if (RssiHistory::valueAt(scan, ch, &dbm))
                line[ch] = RssiHistory::colorFor(dbm, bottom, top);
        }
    }
    update();
}

RssiWaterfallView::Columns RssiWaterfallView::currentColumns() const {
    if (columns)
        return columns();
    // Without a column source, the picture spans from kLeft to the right margin and stays at least
    // one pixel wide.
    Columns c;
    c.first = c.clip_left = kLeft;
    c.last = c.clip_right = std::max(kLeft + 1, width() - kRight);
    return c;
}

QRect RssiWaterfallView::plotRect() const {
    const Columns c = currentColumns();
    // The clip is kept inside the widget and at least one pixel wide and high, so a zoomed chart
    // reaching past the view cannot give a negative rect.
    const int left = std::max(0, c.clip_left);
    const int right = std::min(width(), std::max(left + 1, c.clip_right));
    return QRect(left, kTopMargin, right - left, std::max(1, height() - kTopMargin - kBottomMargin));
}

void RssiWaterfallView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QRect plot = plotRect();
    const Columns c = currentColumns();
    // This fill shows wherever panning moves the stretched picture away from part of the plot.
    p.fillRect(plot, QColor::fromRgb(RssiHistory::NO_VALUE_COLOR));
    p.save();
    p.setClipRect(plot);
    // One picture column per channel, between the edges the chart gives, so
    // zooming or panning the bars moves the columns with them.
    p.drawImage(QRectF(c.first, plot.top(), c.last - c.first, plot.height()), picture);
    p.restore();
    p.setPen(palette().windowText().color());
    // Shrinking by one keeps the right and bottom frame lines inside the rect.
    p.drawRect(plot.adjusted(0, 0, -1, -1));
    paintScales(p, plot);
}

void RssiWaterfallView::paintScales(QPainter& p, const QRect& plot) {
    p.setFont(RssiChartView::chartFont(8));
    const QFontMetrics fm(p.font());
    // The count is every recorded scan, not only the rows shown.
    p.drawText(QRect(plot.left(), 0, plot.width(), kTopMargin), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1    %2%3").arg(title, count_label).arg(source ? source->size() : 0));
    // Row axis: the newest scan on top (0), older ones below it.
    const QString oldest = QStringLiteral("-%1").arg(RssiHistory::WATERFALL_ROWS);
    const int label_right = plot.left() - 4;
    p.drawText(QRect(0, plot.top(), label_right, fm.height()), Qt::AlignRight | Qt::AlignTop,
               QStringLiteral("0"));
    p.drawText(QRect(0, plot.bottom() - fm.height(), label_right, fm.height()),
               Qt::AlignRight | Qt::AlignBottom, oldest);
    if (!row_title.isEmpty()) {
        // Turned like the chart's y title, left of the row labels.
        const int x = label_right - fm.horizontalAdvance(oldest) - 4;
        p.save();
        p.translate(x, plot.center().y());
        p.rotate(-90);
        // After the turn, the plot's height is the room along the text, so the title is elided to
        // it.
        const QString shown = fm.elidedText(row_title, Qt::ElideRight, plot.height());
        // The rect is centred on the translated origin, so the text stays centred on the plot's
        // middle after the rotation.
        p.drawText(QRect(-plot.height() / 2, -fm.height(), plot.height(), fm.height()), Qt::AlignCenter,
                   shown);
        p.restore();
    }
    // Colour bar: top of the range at its top, its unit above it.
    const QRect bar(plot.right() + 8, plot.top(), kBarWidth, plot.height());
    for (int y = 0; y < bar.height(); ++y) {
        const double t = bar.height() > 1 ? 1.0 - double(y) / (bar.height() - 1) : 1.0;
        const int dbm = bottom + static_cast<int>(std::lround(t * (top - bottom)));
        p.setPen(QColor::fromRgb(RssiHistory::colorFor(dbm, bottom, top)));
        p.drawLine(bar.left(), bar.top() + y, bar.right(), bar.top() + y);
    }
    p.setPen(palette().windowText().color());
    p.drawRect(bar.adjusted(0, 0, -1, -1));
    // The unit label goes in the top margin, above the bar.
    p.drawText(QRect(bar.left(), 0, kRight, kTopMargin), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("dBm"));
    const int label_x = bar.right() + 4;
    p.drawText(QRect(label_x, bar.top(), kRight, fm.height()), Qt::AlignLeft | Qt::AlignTop,
               QString::number(top));
    p.drawText(QRect(label_x, bar.bottom() - fm.height(), kRight, fm.height()),
               Qt::AlignLeft | Qt::AlignBottom, QString::number(bottom));
}

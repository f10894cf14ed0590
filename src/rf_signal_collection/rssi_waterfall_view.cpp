#include "rf_signal_collection/rssi_waterfall_view.h"

#include "rf_signal_collection/rssi_chart_view.h"
#include "rf_signal_collection/rssi_history.h"

#include <QPainter>
#include <cmath>

namespace {
constexpr int kLeft = 44;  // the row axis
constexpr int kRight = 58; // the colour bar and its labels
constexpr int kTopMargin = 18;
constexpr int kBottomMargin = 4;
constexpr int kBarWidth = 12;
} // namespace

RssiWaterfallView::RssiWaterfallView(QWidget* parent)
    : QWidget(parent), picture(RssiHistory::CHANNELS, RssiHistory::WATERFALL_ROWS, QImage::Format_RGB32) {
    picture.fill(RssiHistory::NO_VALUE_COLOR);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RssiWaterfallView::setRange(int b, int t) {
    bottom = b;
    top = t;
}

void RssiWaterfallView::setTitle(const QString& text, const QString& label) {
    title = text;
    count_label = label;
    update();
}

void RssiWaterfallView::refresh() {
    picture.fill(RssiHistory::NO_VALUE_COLOR);
    scans = source ? source->waterfallRows() : 0;
    for (int row = 0; row < scans; ++row) {
        const RssiHistory::Scan& scan = source->waterfallScan(scans - 1 - row); // newest on top
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
        for (int ch = 0; ch < RssiHistory::CHANNELS; ++ch) {
            int dbm = 0;
            if (RssiHistory::valueAt(scan, ch, &dbm))
                line[ch] = RssiHistory::colorFor(dbm, bottom, top);
        }
    }
    update();
}

QRect RssiWaterfallView::plotRect() const {
    return QRect(kLeft, kTopMargin, std::max(1, width() - kLeft - kRight),
                 std::max(1, height() - kTopMargin - kBottomMargin));
}

void RssiWaterfallView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QRect plot = plotRect();
    p.drawImage(plot, picture);
    p.setPen(palette().windowText().color());
    p.drawRect(plot.adjusted(0, 0, -1, -1));
    p.setFont(RssiChartView::chartFont(8));
    const QFontMetrics fm(p.font());
    p.drawText(QRect(kLeft, 0, plot.width(), kTopMargin), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1    %2%3").arg(title, count_label).arg(source ? source->size() : 0));
    // Row axis: the newest scan on top, the oldest shown at the bottom.
    p.drawText(QRect(0, plot.top(), kLeft - 4, fm.height()), Qt::AlignRight | Qt::AlignTop,
               QStringLiteral("0"));
    p.drawText(QRect(0, plot.bottom() - fm.height(), kLeft - 4, fm.height()),
               Qt::AlignRight | Qt::AlignBottom, QStringLiteral("-%1").arg(RssiHistory::WATERFALL_ROWS));
    // Colour bar: top of the range at its top.
    const QRect bar(plot.right() + 8, plot.top(), kBarWidth, plot.height());
    for (int y = 0; y < bar.height(); ++y) {
        const double t = bar.height() > 1 ? 1.0 - double(y) / (bar.height() - 1) : 1.0;
        const int dbm = bottom + static_cast<int>(std::lround(t * (top - bottom)));
        p.setPen(QColor::fromRgb(RssiHistory::colorFor(dbm, bottom, top)));
        p.drawLine(bar.left(), bar.top() + y, bar.right(), bar.top() + y);
    }
    p.setPen(palette().windowText().color());
    p.drawRect(bar.adjusted(0, 0, -1, -1));
    const int label_x = bar.right() + 4;
    p.drawText(QRect(label_x, bar.top(), kRight, fm.height()), Qt::AlignLeft | Qt::AlignTop,
               QString::number(top));
    p.drawText(QRect(label_x, bar.bottom() - fm.height(), kRight, fm.height()),
               Qt::AlignLeft | Qt::AlignBottom, QString::number(bottom));
}

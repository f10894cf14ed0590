/*
 * Draws the sweep results as a Qwt bar chart, with channels 0 to 39 along the bottom and PER from
 * 0 to 1 up the left axis. setBars stores the bars, gives the limit to the bar item, which colours
 * each bar by comparing its height with it, and moves or hides a dashed limit line before one
 * replot. The canvas's tool-tip events are filtered here. tipAt maps the mouse position back to a
 * channel through the axis maps and returns that bar's text.
 */
#include "rf_test/rf_sweep_chart.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPen>
#include <QToolTip>
#include <QVBoxLayout>
#include <qwt_column_symbol.h>
#include <qwt_plot.h>
#include <qwt_plot_barchart.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_map.h>
#include <qwt_text.h>

#include <cmath>

namespace {
// The part of one channel a bar fills; tipAt uses half of it as the hover tolerance, so x within
// 0.4 of a channel hits its bar.
constexpr double kBarWidth = 0.8;
const QColor kPassColor(40, 110, 200);
const QColor kFailColor(220, 40, 40);

// A CJK-capable sans-serif list, so the Chinese axis titles never show boxes.
QFont chartFont(int point_size) {
    // The families are tried in list order; the sans-serif hint covers a machine that has none of
    // them.
    QFont font(QStringLiteral("WenQuanYi Zen Hei"), point_size);
    font.setFamilies({QStringLiteral("SimHei"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    return font;
}
} // namespace

// Bars red above the limit, blue otherwise.
class SweepBarChart : public QwtPlotBarChart {
public:
    SweepBarChart() {
        // The width hint is in axis units, so each bar is kBarWidth channels wide at any plot
        // size.
        setLayoutPolicy(QwtPlotAbstractBarChart::ScaleSamplesToAxes);
        setLayoutHint(kBarWidth);
    }
    double limit = -1.0;

    // Called for each drawn sample with a new symbol; the colour follows the plotted height, which
    // setBars may have raised to the sliver.
    QwtColumnSymbol* specialSymbol(int, const QPointF& sample) const override {
        auto* sym = new QwtColumnSymbol(QwtColumnSymbol::Box);
        sym->setFrameStyle(QwtColumnSymbol::NoFrame);
        sym->setPalette(QPalette(isRed(sample.y()) ? kFailColor : kPassColor));
        return sym;
    }
    // A negative limit means no limit, so no bar is red; with limit 0.1, PER 0.1 stays blue and
    // 0.12 is red.
    bool isRed(double per) const { return limit >= 0 && per > limit; }
};

RfSweepChart::RfSweepChart(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    plot_ = new QwtPlot(this);
    plot_->setObjectName(QStringLiteral("rfSweepPlot"));
    plot_->setFont(chartFont(9));
    plot_->setCanvasBackground(Qt::white);
    auto* canvas = new QwtPlotCanvas();
    canvas->setFrameStyle(QFrame::Box | QFrame::Plain);
    canvas->setMouseTracking(true);
    canvas->installEventFilter(this);
    plot_->setCanvas(canvas);
    plot_->plotLayout()->setAlignCanvasToScales(true);
    plot_->setContentsMargins(2, 8, 10, 2);
    plot_->setMinimumSize(240, 140);
    // Half a channel of margin on each side, so the bars at 0 and 39 are drawn whole, with a major
    // tick every 5 channels; the PER axis is ticked every 0.2.
    plot_->setAxisScale(QwtPlot::xBottom, -0.5, 39.5, 5);
    plot_->setAxisScale(QwtPlot::yLeft, 0.0, 1.0, 0.2);
    plot_->setAxisFont(QwtPlot::xBottom, chartFont(8));
    plot_->setAxisFont(QwtPlot::yLeft, chartFont(8));
    // The plot is redrawn only by the replot at the end of setBars.
    plot_->setAutoReplot(false);
    bars_item = new SweepBarChart();
    bars_item->attach(plot_);
    limit_line = new QwtPlotMarker();
    limit_line->setLineStyle(QwtPlotMarker::HLine);
    limit_line->setLinePen(QPen(kFailColor, 1.5, Qt::DashLine));
    // Drawn above the bars, so the line stays visible across a tall bar.
    limit_line->setZ(bars_item->z() + 1);
    limit_line->attach(plot_);
    layout->addWidget(plot_);
    // Starts empty, with the limit line hidden.
    setBars({}, -1.0);
}

void RfSweepChart::setTexts(const QString& x_title, const QString& y_title) {
    QwtText x(x_title), y(y_title);
    x.setFont(chartFont(9));
    y.setFont(chartFont(9));
    plot_->setAxisTitle(QwtPlot::xBottom, x);
    plot_->setAxisTitle(QwtPlot::yLeft, y);
}

void RfSweepChart::setBars(const QVector<RfSweepBar>& b, double l) {
    bars = b;
    limit = l;
    bars_item->limit = l;
    QVector<QPointF> samples;
    samples.reserve(bars.size());
    for (const RfSweepBar& bar : qAsConst(bars))
        // An empty bar would vanish: a point without errors shows a sliver.
        samples.append(QPointF(bar.channel, std::max(bar.per, 0.004)));
    bars_item->setSamples(samples);
    // A negative limit only hides the line; its y value is still set but not shown.
    limit_line->setVisible(l >= 0);
    limit_line->setYValue(l);
    plot_->replot();
}

bool RfSweepChart::barIsRed(int channel) const {
    for (const RfSweepBar& bar : bars)
        if (bar.channel == channel)
            return bars_item->isRed(bar.per);
    // A channel without a bar is never red.
    return false;
}

QString RfSweepChart::tipAt(const QPoint& pos) const {
    const QwtScaleMap x_map = plot_->canvasMap(QwtPlot::xBottom);
    const QwtScaleMap y_map = plot_->canvasMap(QwtPlot::yLeft);
    const double x = x_map.invTransform(pos.x());
    // The channel nearest the pointer, e.g. x 7.3 rounds to 7 and, 0.3 away from it, lies inside
    // the 0.4 half-width.
    const long channel = std::lround(x);
    if (std::fabs(x - channel) > kBarWidth / 2)
        return QString();
    for (const RfSweepBar& bar : bars) {
        // The whole column counts, so that a short bar is easy to hover.
        if (bar.channel == channel && y_map.invTransform(pos.y()) >= 0.0)
            return bar.tip;
    }
    return QString();
}

bool RfSweepChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == plot_->canvas() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = tipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, plot_->canvas());
        // The event is taken in both cases, so the canvas shows no other tip over the chart.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

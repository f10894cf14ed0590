/*
 * Draws the RSSI chart with Qwt: two translucent bar series over the channels, the max bars behind
 * the current bars, dBm labels over the max bars, and a tool bar with home, pan, zoom and save.
 * setBars turns heights back into dBm above the bottom of the range and redraws the plot together
 * with any widgets placed under it with addBelowPlot. channelColumns gives those widgets the pixel
 * span of the channels so they line up with the bars. Once the user pans or zooms, new data no
 * longer resets the axes until home is pressed.
 */
#include "rf_signal_collection/rssi_chart_view.h"

#include "fun/fun.h"
#include "fun/fun_ui.h"
#include "fun/png_encode.h"
#include "fun/safe_write.h"
#include "gol.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>
#include <qwt_column_symbol.h>
#include <qwt_plot.h>
#include <qwt_plot_barchart.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_legenditem.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_renderer.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_map.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
constexpr double kMaxOpacity = 0.4;
constexpr double kCurOpacity = 0.8;
// Bar width as a fraction of one channel; the value labels are sized from it too.
constexpr double kBarWidth = 0.8;
// Pan and zoom are exclusive; ModeNone turns both off.
enum Mode { ModeNone = 0, ModePan = 1, ModeZoom = 2 };

QColor withOpacity(const QString& name, double opacity) {
    QColor c(name);
    c.setAlphaF(opacity);
    return c;
}

// Toolbar glyphs drawn here: the platform styles have no home, pan or zoom
// icon.
enum Glyph { GlyphHome, GlyphPan, GlyphZoom };

// Paints one 24x24 glyph with a 2 px dark pen; any glyph other than home and zoom is drawn as the
// four pan arrows.
QIcon glyphIcon(Glyph glyph) {
    QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    if (glyph == GlyphHome) {
        const QPointF roof[] = {{2, 12}, {12, 3}, {22, 12}};
        p.drawPolyline(roof, 3);
        p.drawRect(QRectF(6, 11, 12, 10));
        p.fillRect(QRectF(10.5, 15, 3, 6), QColor(40, 40, 40));
    } else if (glyph == GlyphZoom) {
        p.drawEllipse(QRectF(3, 3, 12, 12));
        p.drawLine(QPointF(13.5, 13.5), QPointF(21, 21));
    } else {
        p.drawLine(QPointF(12, 2), QPointF(12, 22));
        p.drawLine(QPointF(2, 12), QPointF(22, 12));
        QPainterPath heads;
        heads.moveTo(12, 1), heads.lineTo(8, 6), heads.lineTo(16, 6), heads.closeSubpath();
        heads.moveTo(12, 23), heads.lineTo(8, 18), heads.lineTo(16, 18), heads.closeSubpath();
        heads.moveTo(1, 12), heads.lineTo(6, 8), heads.lineTo(6, 16), heads.closeSubpath();
        heads.moveTo(23, 12), heads.lineTo(18, 8), heads.lineTo(18, 16), heads.closeSubpath();
        p.fillPath(heads, QColor(40, 40, 40));
    }
    return QIcon(QPixmap::fromImage(img));
}

// Plain integers with an ASCII hyphen as minus sign, whatever the locale.
class DbmScaleDraw : public QwtScaleDraw {
public:
    // Rounds to the nearest whole dBm.
    QwtText label(double v) const override { return QwtText(QString::number(std::lround(v))); }
};

// One tick per whole channel inside the visible interval, so zooming keeps
// the frequency ticks instead of inventing fractional ones.
class ChannelScaleEngine : public QwtLinearScaleEngine {
public:
    explicit ChannelScaleEngine(const int* count) : count(count) {}
    // Ticks each whole channel between the interval ends, clamped to 0..count-1, so the interval
    // -0.6..39.6 with 40 channels gives ticks 0 to 39. The count is read through a pointer, so
    // setChannels needs no new engine. The requested tick counts and step size are ignored.
    QwtScaleDiv divideScale(double x1, double x2, int, int, double) const override {
        const double lo = std::min(x1, x2), hi = std::max(x1, x2);
        QList<double> ticks;
        for (int i = std::max(0, int(std::ceil(lo))); i <= std::min(*count - 1, int(std::floor(hi))); ++i)
            ticks.append(i);
        QwtScaleDiv div(lo, hi);
        div.setTicks(QwtScaleDiv::MajorTick, ticks);
        // Keeps the direction of an inverted axis.
        if (x1 > x2)
            div.invert();
        return div;
    }

private:
    const int* count;
};
} // namespace

// Frequency labels for the channel ticks.
class ChannelScaleDraw : public QwtScaleDraw {
public:
    QStringList names;
    QwtText label(double v) const override {
        const long i = std::lround(v);
        // Only exact channel positions get a label; any other position, or a channel without a
        // name, stays blank.
        if (std::fabs(v - i) > 1e-6 || i < 0 || i >= names.size())
            return QwtText();
        return QwtText(names[int(i)]);
    }
};

// Bars in the colour of their channel. The symbols are made once per
// colour list, not once per bar and paint.
class ChannelBarChart : public QwtPlotBarChart {
public:
    ChannelBarChart(const QString& title, double opacity) : QwtPlotBarChart(title), opacity(opacity) {
        setLayoutPolicy(QwtPlotAbstractBarChart::ScaleSamplesToAxes);
        setLayoutHint(kBarWidth);
        setLegendMode(QwtPlotBarChart::LegendChartTitle);
        setSymbol(makeSymbol(QStringLiteral("blue")));
    }
    // One symbol per colour, indexed by bar position; the previous symbols are freed through their
    // unique_ptrs.
    void setColors(const QStringList& names) {
        symbols.clear();
        for (const QString& name : names)
            symbols.emplace_back(makeSymbol(name));
    }

protected:
    void drawBar(QPainter* painter, int idx, const QPointF&, const QwtColumnRect& rect) const override {
        // Bars beyond the colour list use the default blue symbol.
        const QwtColumnSymbol* sym =
            idx >= 0 && idx < int(symbols.size()) ? symbols[size_t(idx)].get() : symbol();
        sym->draw(painter, rect);
    }

private:
    QwtColumnSymbol* makeSymbol(const QString& color) const {
        auto* sym = new QwtColumnSymbol(QwtColumnSymbol::Box);
        sym->setFrameStyle(QwtColumnSymbol::NoFrame);
        sym->setPalette(QPalette(withOpacity(color, opacity)));
        return sym;
    }

    double opacity;
    std::vector<std::unique_ptr<QwtColumnSymbol>> symbols;
};

// Whole-number dBm texts centred over bars, baseline on the bar top.
class BarLabelItem : public QwtPlotItem {
public:
    QVector<QPair<int, QString>> texts; // channel -> text
    QVector<double> tops;               // y of each text's bar top, in dBm

    // A user type, so Qwt treats the item as none of its own kinds.
    int rtti() const override { return QwtPlotItem::Rtti_PlotUserItem; }
    void draw(QPainter* painter, const QwtScaleMap& x_map, const QwtScaleMap& y_map,
              const QRectF&) const override {
        // The label font depends on the pixel width of one bar. It is chosen again only when a
        // zoom or resize changes that width, and the texts laid out for the old font are dropped.
        const double bar_px = std::fabs(x_map.transform(1) - x_map.transform(0)) * kBarWidth;
        if (bar_px != font_bar_px) {
            font_bar_px = bar_px;
            font = labelFont(bar_px);
            ascent = QFontMetricsF(font).ascent();
            prepared.clear();
        }
        painter->setFont(font);
        painter->setPen(Qt::black);
        for (int i = 0; i < texts.size(); ++i) {
            const Prepared& t = preparedText(texts[i].second);
            const double x = x_map.transform(texts[i].first);
            const double y = y_map.transform(tops[i]);
            // Centred on the channel with the baseline 1 px above the bar top; a static text is
            // placed by its top left, hence the ascent.
            painter->drawStaticText(QPointF(x - t.width / 2, y - 1 - ascent), t.text);
        }
    }

private:
    // A label laid out once: the values repeat from tick to tick.
    struct Prepared {
        QStaticText text;
        double width = 0;
    };
    // Caches each distinct label text with its width for the current font.
    const Prepared& preparedText(const QString& s) const {
        auto it = prepared.find(s);
        if (it == prepared.end()) {
            Prepared p;
            p.text.setText(s);
            p.text.setTextFormat(Qt::PlainText);
            p.width = QFontMetricsF(font).horizontalAdvance(s);
            it = prepared.insert(s, p);
        }
        return it.value();
    }

    // The -1 makes the first draw pick a font.
    mutable double font_bar_px = -1;
    mutable QFont font;
    mutable double ascent = 0;
    mutable QHash<QString, Prepared> prepared;

    // The largest size from 9 pt down to 6 pt at which a two-digit value
    // fits its bar, so neighbouring labels do not run together.
    static QFont labelFont(double bar_px) {
        QFont font = RssiChartView::chartFont(9);
        // For example, a 12 px bar steps the size down until "88" is at most 13 px wide, stopping
        // at 6 pt even if it still does not fit.
        while (font.pointSize() > 6 &&
               QFontMetricsF(font).horizontalAdvance(QStringLiteral("88")) > bar_px + 1)
            font.setPointSize(font.pointSize() - 1);
        return font;
    }
};

QFont RssiChartView::chartFont(int point_size, bool bold) {
    QFont font(QStringLiteral("SimHei"), point_size, bold ? QFont::Bold : QFont::Normal);
    // "SimHei" exists on Windows only; the fallbacks are CJK-capable
    // families of the other platforms, so Chinese titles never show boxes.
    font.setFamilies({QStringLiteral("SimHei"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Source Han Sans SC"), QStringLiteral("PingFang SC"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The plot takes all spare height; the tool bar sits at the bottom, and widgets added by
// addBelowPlot go between the two.
RssiChartView::RssiChartView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    initPlot();
    initToolBar();
    layout->addWidget(plot_, 1);
    layout->addWidget(tool_bar);
}

// Inserts view just above the tool bar and widens the plot's right margin to at least right_room.
// The view is repainted on every replot, pan, zoom and resize.
void RssiChartView::addBelowPlot(QWidget* view, int stretch, int right_room) {
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->insertWidget(box->indexOf(tool_bar), view, stretch);
    below_views.append(view);
    const QMargins m = plot_->contentsMargins();
    plot_->setContentsMargins(m.left(), m.top(), std::max(m.right(), right_room), m.bottom());
}

// Pixel span of channels -0.5..count-0.5 and of the canvas, in target's coordinates. Both widgets
// are mapped to the window and the difference is the canvas origin as seen from target. For
// example, a canvas at x 60 and a target at x 10 give an origin of 50.
RssiChartView::ColumnSpan RssiChartView::channelColumns(const QWidget* target) const {
    const QWidget* canvas = plot_->canvas();
    const QwtScaleMap map = plot_->canvasMap(QwtPlot::xBottom);
    const int origin = canvas->mapTo(window(), QPoint(0, 0)).x() - target->mapTo(window(), QPoint(0, 0)).x();
    ColumnSpan span;
    span.first = origin + map.transform(-0.5);
    span.last = origin + map.transform(std::max(channel_count, 1) - 0.5);
    span.clip_left = origin;
    span.clip_right = origin + canvas->width();
    return span;
}

void RssiChartView::replotAll() {
    plot_->replot();
    for (QWidget* view : below_views)
        view->update();
}

void RssiChartView::initPlot() {
    plot_ = new QwtPlot(this);
    plot_->setFont(chartFont(9));
    plot_->setCanvasBackground(Qt::white);
    auto* canvas = new QwtPlotCanvas();
    canvas->setFrameStyle(QFrame::Box | QFrame::Plain);
    canvas->setFocusPolicy(Qt::StrongFocus);
    plot_->setCanvas(canvas);
    // The canvas edges sit on the scale ends, so the axis interval maps onto the whole canvas
    // width, which channelColumns relies on.
    plot_->plotLayout()->setAlignCanvasToScales(true);
    plot_->plotLayout()->setCanvasMargin(0);
    // Room above the top tick label and right of the last bar.
    plot_->setContentsMargins(2, 10, 12, 2);
    // The axis would ask for room to lay 40 frequency labels side by side
    // unrotated, which forces a window wider than most screens.
    plot_->setMinimumSize(320, 240);

    x_draw = new ChannelScaleDraw();
    // Vertical labels keep the channel names from overlapping under narrow bars.
    x_draw->setLabelRotation(-90);
    x_draw->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    plot_->setAxisScaleDraw(QwtPlot::xBottom, x_draw);
    plot_->setAxisScaleEngine(QwtPlot::xBottom, new ChannelScaleEngine(&channel_count));
    plot_->setAxisScaleDraw(QwtPlot::yLeft, new DbmScaleDraw());
    plot_->setAxisFont(QwtPlot::xBottom, chartFont(8));
    plot_->setAxisFont(QwtPlot::yLeft, chartFont(9));
    // Changes are drawn only by the explicit replot in replotAll.
    plot_->setAutoReplot(false);
    initItems();
    applyRange();
    initNavigation(canvas);
}

// Stacking from bottom to top: max bars, current bars, labels, legend.
void RssiChartView::initItems() {
    max_bars = new ChannelBarChart(QString(), kMaxOpacity);
    max_bars->attach(plot_);
    cur_bars = new ChannelBarChart(QString(), kCurOpacity);
    cur_bars->attach(plot_);
    labels = new BarLabelItem();
    labels->setZ(cur_bars->z() + 1);
    labels->attach(plot_);

    auto* legend = new QwtPlotLegendItem(); // owned by plot_
    legend->setAlignment(Qt::AlignTop | Qt::AlignRight);
    legend->setFont(chartFont(9));
    legend->setBorderRadius(4);
    legend->setBorderPen(QPen(QColor(200, 200, 200)));
    legend->setBackgroundBrush(QColor(255, 255, 255, 220));
    legend->setZ(labels->z() + 1);
    legend->attach(plot_);
}

// Zoom index 0 is the base view, so zooming all the way out clears view_changed, while any pan
// sets it. Both repaint the below-plot views so they follow the new axis.
void RssiChartView::initNavigation(QWidget* canvas) {
    zoomer = new QwtPlotZoomer(canvas);
    zoomer->setRubberBandPen(QPen(Qt::black, 1, Qt::DashLine));
    zoomer->setTrackerMode(QwtPicker::AlwaysOff);
    connect(zoomer, &QwtPlotZoomer::zoomed, this, [this] {
        view_changed = zoomer->zoomRectIndex() != 0;
        for (QWidget* view : below_views)
            view->update();
    });
    panner = new QwtPlotPanner(canvas);
    connect(panner, &QwtPlotPanner::panned, this, [this] {
        view_changed = true;
        for (QWidget* view : below_views)
            view->update();
    });
    setMode(ModeNone);
}

void RssiChartView::initToolBar() {
    tool_bar = new QToolBar(this);
    tool_bar->setIconSize(QSize(20, 20));
    QStyle* style = QApplication::style();
    // Texts come from setToolTexts, in the tool's language.
    home_action = tool_bar->addAction(glyphIcon(GlyphHome), QString());
    connect(home_action, &QAction::triggered, this, &RssiChartView::resetView);
    pan_action = tool_bar->addAction(glyphIcon(GlyphPan), QString());
    zoom_action = tool_bar->addAction(glyphIcon(GlyphZoom), QString());
    for (QAction* a : {pan_action, zoom_action})
        a->setCheckable(true);
    // Checking one tool unchecks the other through setMode; unchecking the checked one turns both
    // off.
    connect(pan_action, &QAction::toggled, this, [this](bool on) { setMode(on ? ModePan : ModeNone); });
    connect(zoom_action, &QAction::toggled, this, [this](bool on) { setMode(on ? ModeZoom : ModeNone); });
    tool_bar->addSeparator();
    save_action = tool_bar->addAction(style->standardIcon(QStyle::SP_DialogSaveButton), QString());
    connect(save_action, &QAction::triggered, this, &RssiChartView::onSaveClicked);
}

void RssiChartView::setToolTexts(const QString& home, const QString& pan, const QString& zoom,
                                 const QString& save) {
    const QPair<QAction*, QString> texts[] = {
        {home_action, home}, {pan_action, pan}, {zoom_action, zoom}, {save_action, save}};
    for (const auto& t : texts) {
        t.first->setText(t.second);
        t.first->setToolTip(t.second);
    }
}

// Runs once from initNavigation before the tool bar actions exist, hence the null check. The
// blockers keep the setChecked calls from coming back through toggled.
void RssiChartView::setMode(int mode) {
    // Pan and zoom exclude each other, like two radio buttons that may both
    // be off.
    const QSignalBlocker block_pan(pan_action), block_zoom(zoom_action);
    if (pan_action) {
        pan_action->setChecked(mode == ModePan);
        zoom_action->setChecked(mode == ModeZoom);
    }
    panner->setEnabled(mode == ModePan);
    zoomer->setEnabled(mode == ModeZoom);
}

// The tick labels set the channel count as well as the names; channels past the end of colors draw
// in the default blue.
void RssiChartView::setChannels(const QStringList& tick_labels, const QStringList& colors) {
    channel_count = tick_labels.size();
    x_draw->names = tick_labels;
    max_bars->setColors(colors);
    cur_bars->setColors(colors);
    applyRange();
}

// Axis titles use 10 pt, above the 8 pt channel and 9 pt dBm tick fonts.
void RssiChartView::setTexts(const QString& x_title, const QString& y_title, const QString& max_title,
                             const QString& cur_title) {
    QwtText x(x_title), y(y_title);
    x.setFont(chartFont(10));
    y.setFont(chartFont(10));
    plot_->setAxisTitle(QwtPlot::xBottom, x);
    plot_->setAxisTitle(QwtPlot::yLeft, y);
    max_bars->setTitle(max_title);
    cur_bars->setTitle(cur_title);
}

void RssiChartView::applyRange() {
    // Leaves space beyond the outer channels on each side: -0.6 to count-0.4, which is -0.6..39.6
    // for 40 channels.
    plot_->setAxisScale(QwtPlot::xBottom, -0.6, std::max(channel_count, 1) - 0.4);
    plot_->setAxisScale(QwtPlot::yLeft, range_bottom, range_top);
    // setZoomBase(false) takes the new scales as the zoom base without replotting. zoomer is still
    // null when initPlot calls this before initNavigation.
    if (zoomer)
        zoomer->setZoomBase(false);
}

// Heights are relative to bottom, as RssiBarData gives them, and each becomes bottom + h in dBm.
// Labels go only on max bars strictly between bottom and top and show the absolute value: bottom
// -100 with h 35 is labelled 65 at -65.
void RssiChartView::setBars(const QVector<int>& max_heights, const QVector<int>& cur_heights, int bottom,
                            int top) {
    range_bottom = bottom;
    range_top = top;
    QVector<double> max_vals, cur_vals;
    labels->texts.clear();
    labels->tops.clear();
    for (int i = 0; i < max_heights.size(); ++i) {
        const int h = max_heights[i];
        max_vals.append(bottom + h);
        if (h > 0 && h < top - bottom) {
            labels->texts.append({i, QString::number(std::abs(h + bottom))});
            labels->tops.append(bottom + h);
        }
    }
    for (int h : cur_heights)
        cur_vals.append(bottom + h);
    max_bars->setBaseline(bottom);
    cur_bars->setBaseline(bottom);
    max_bars->setSamples(max_vals);
    cur_bars->setSamples(cur_vals);
    // After a pan or zoom the user's view is kept; only home resets it.
    if (!view_changed)
        applyRange();
    replotAll();
}

// Home returns to the full range and makes the axes follow the data again.
void RssiChartView::resetView() {
    view_changed = false;
    applyRange();
    replotAll();
}

QVector<QPair<int, QString>> RssiChartView::barLabels() const {
    return labels->texts;
}

// SVG and PDF are rendered by QwtPlotRenderer; any other suffix is saved as PNG from a grab of the
// plot widget.
bool RssiChartView::savePlot(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("svg") || suffix == QLatin1String("pdf")) {
        QwtPlotRenderer renderer;
        renderer.setDiscardFlag(QwtPlotRenderer::DiscardBackground, false);
        // 96 dpi: the document shows the chart at its size on screen.
        const QSizeF size_mm = QSizeF(plot_->size()) * 25.4 / 96.0;
        // The renderer writes straight to its file: render into a private
        // folder, then move the bytes over the target the safe way.
        QTemporaryDir scratch;
        const QString part = scratch.filePath(QStringLiteral("chart.") + suffix);
        if (!scratch.isValid())
            return false;
        renderer.renderDocument(plot_, part, suffix, size_mm, 96);
        // The rendered file is read back and written to the target; an unreadable or empty result
        // counts as a failure.
        const FileReadResult doc = Fun::readRegularFile(part, 256 << 20);
        return doc.ok && !doc.data.isEmpty() && safe_write::writeFile(path, doc.data);
    }
    // The grabbed pixels as they are (device pixels on a high-DPI screen).
    return PngEncode::save(path, plot_->grab().toImage());
}

// Offers PNG, SVG and PDF. Any other or missing suffix gets .png added, so chart.jpg is saved as
// chart.jpg.png. A failed save is only logged.
void RssiChartView::onSaveClicked() {
    auto* fun = dynamic_cast<FunUi*>(gol.fun.get());
    if (!fun)
        return;
    QString path = fun->getSaveFile({{QStringLiteral("PNG"), QStringLiteral(".png")},
                                     {QStringLiteral("SVG"), QStringLiteral(".svg")},
                                     {QStringLiteral("PDF"), QStringLiteral(".pdf")}},
                                    QStringLiteral("rssi.png"));
    if (path.isEmpty())
        return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg") && suffix != QLatin1String("pdf"))
        path += QStringLiteral(".png");
    if (!savePlot(path))
        qWarning("chart not saved: %s", qPrintable(path));
}

void RssiChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Recomputes the canvas geometry at once, so the below-plot views repaint against the new
    // channel columns.
    plot_->updateLayout();
    for (QWidget* view : below_views)
        view->update();
}

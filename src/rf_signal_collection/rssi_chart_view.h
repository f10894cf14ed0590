#pragma once
#include <QStringList>
#include <QVector>
#include <QWidget>

class QwtPlot;
class QwtPlotPanner;
class QwtPlotZoomer;
class QToolBar;
class QAction;
class ChannelBarChart;
class BarLabelItem;
class ChannelScaleDraw;

// The RSSI bar chart: per channel a "highest" bar and a "latest" bar drawn
// over each other, the whole-number dBm above each highest bar, and a
// navigation toolbar (home, pan, zoom to rectangle, save). Heights are given
// above the bottom of the display range. GUI thread only.
class RssiChartView : public QWidget {
    Q_OBJECT
public:
    explicit RssiChartView(QWidget* parent = nullptr);

    // Tick labels, one per channel index, and their bar colours (names).
    void setChannels(const QStringList& tick_labels, const QStringList& colors);
    void setTexts(const QString& x_title, const QString& y_title, const QString& max_title,
                  const QString& cur_title);
    // Tooltips (and texts) of the navigation buttons.
    void setToolTexts(const QString& home, const QString& pan, const QString& zoom, const QString& save);
    // Draws the bars over bottom..top (dBm) and repaints. An unzoomed view
    // follows the range; a zoomed or panned one keeps what the user chose.
    void setBars(const QVector<int>& max_heights, const QVector<int>& cur_heights, int bottom, int top);

    // Back to the whole range (the toolbar's home).
    void resetView();
    // Writes the chart as PNG, SVG or PDF, chosen by the file suffix.
    bool savePlot(const QString& path);

    // Labels drawn above the highest bars: channel index -> text.
    QVector<QPair<int, QString>> barLabels() const;
    QwtPlot* plot() const { return plot_; }
    QToolBar* toolBar() const { return tool_bar; }
    // Puts a view between the plot and the toolbar (the RSSI history). The
    // plot keeps right_room pixels free on its right, for the view's own
    // scale beside the shared columns; the view is repainted with the plot.
    void addBelowPlot(QWidget* view, int stretch, int right_room = 0);

    // Where the channels lie, in target's pixel columns: the left edge of
    // channel 0 and the right edge of the last channel as the x axis maps
    // them now (zoom and pan included), and the canvas's own left and right
    // edge, which clip whatever is drawn in these columns.
    struct ColumnSpan {
        double first = 0;
        double last = 0;
        int clip_left = 0;
        int clip_right = 0;
    };
    ColumnSpan channelColumns(const QWidget* target) const;
    bool viewChanged() const { return view_changed; }

    // The chart fonts: a CJK-capable sans-serif family list, so the Chinese
    // axis titles render on every platform.
    static QFont chartFont(int point_size, bool bold = false);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initPlot();
    void initItems();
    void initNavigation(QWidget* canvas);
    void initToolBar();
    void setMode(int mode);
    void applyRange();
    void onSaveClicked();
    void replotAll();

    QwtPlot* plot_ = nullptr;
    QToolBar* tool_bar = nullptr;
    QAction* pan_action = nullptr;
    QAction* zoom_action = nullptr;
    QAction* home_action = nullptr;
    QAction* save_action = nullptr;
    QList<QWidget*> below_views;
    QwtPlotPanner* panner = nullptr;
    QwtPlotZoomer* zoomer = nullptr;
    ChannelBarChart* max_bars = nullptr; // owned by plot_
    ChannelBarChart* cur_bars = nullptr;
    BarLabelItem* labels = nullptr;
    ChannelScaleDraw* x_draw = nullptr; // owned by the axis
    int channel_count = 0;
    int range_bottom = -110;
    int range_top = -20;
    bool view_changed = false;
};

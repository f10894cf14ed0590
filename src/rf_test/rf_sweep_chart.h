#pragma once
#include <QString>
#include <QVector>
#include <QWidget>

class QwtPlot;
class QwtPlotMarker;
class SweepBarChart;

// One bar of the sweep chart: a channel's point for the shown PHY.
struct RfSweepBar {
    int channel = 0;
    double per = 0.0;
    QString tip; // the hover text
};

// The sweep's live bar chart: PER (0..1) per channel 0-39, the PER limit as
// a horizontal line, bars above the limit in red; hovering a bar shows its
// text. GUI thread only.
class RfSweepChart : public QWidget {
    Q_OBJECT
public:
    explicit RfSweepChart(QWidget* parent = nullptr);

    void setTexts(const QString& x_title, const QString& y_title);
    // limit < 0: no limit line.
    void setBars(const QVector<RfSweepBar>& bars, double limit);

    // The hover text of the bar under a canvas position; empty off the bars.
    QString tipAt(const QPoint& canvas_pos) const;
    // Whether the bar of a channel is drawn red (above the limit).
    bool barIsRed(int channel) const;
    QwtPlot* plot() const { return plot_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QwtPlot* plot_ = nullptr;
    SweepBarChart* bars_item = nullptr; // owned by plot_
    QwtPlotMarker* limit_line = nullptr;
    QVector<RfSweepBar> bars;
    double limit = -1.0;
};

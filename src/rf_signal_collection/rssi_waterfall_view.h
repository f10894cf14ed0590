#pragma once
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class RssiHistory;

// The RSSI history under the bar chart: one row per scan (newest on top, at
// most RssiHistory::WATERFALL_ROWS), one column per channel, the colour of a
// cell the RSSI on the display range's scale, which a colour bar beside it
// explains. GUI thread only.
class RssiWaterfallView : public QWidget {
public:
    explicit RssiWaterfallView(QWidget* parent = nullptr);

    void setHistory(const RssiHistory* history) { source = history; }
    void setRange(int bottom, int top);
    // Title, the label of the scan count shown beside it, and the title of
    // the row axis.
    void setTitle(const QString& text, const QString& count_label, const QString& row_title = QString());
    // Pixel columns of the first channel's left edge and the last channel's
    // right edge, with the horizontal clip: the bar chart's, so each column
    // stands under its bar. Without it the picture fills the view.
    struct Columns {
        double first = 0;
        double last = 0;
        int clip_left = 0;
        int clip_right = 0;
    };
    void setColumnSource(std::function<Columns()> source) { columns = std::move(source); }
    // Width kept right of the columns for the colour bar and its labels.
    static int scaleRoom();
    // Rebuilds the picture from the history and repaints.
    void refresh();

    // The picture as drawn: 40 columns by WATERFALL_ROWS rows, rows without
    // a scan yet and invalid values in the no-value colour.
    const QImage& image() const { return picture; }
    QString rowTitle() const { return row_title; }
    QSize sizeHint() const override { return {480, 170}; }
    QSize minimumSizeHint() const override { return {240, 90}; }
    // Where the picture is drawn now (after clipping to the columns).
    QRect plotRect() const;
    Columns currentColumns() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintScales(QPainter& p, const QRect& plot);

    const RssiHistory* source = nullptr;
    QImage picture;
    int bottom = -110;
    int top = -20;
    QString title;
    QString count_label;
    QString row_title;
    std::function<Columns()> columns;
    int scans = 0;
};

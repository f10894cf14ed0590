#pragma once
#include <QImage>
#include <QString>
#include <QWidget>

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
    // Title and the label of the scan count shown beside it.
    void setTitle(const QString& text, const QString& count_label);
    // Rebuilds the picture from the history and repaints.
    void refresh();

    // The picture as drawn: 40 columns by WATERFALL_ROWS rows, rows without
    // a scan yet and invalid values in the no-value colour.
    const QImage& image() const { return picture; }
    QSize sizeHint() const override { return {480, 170}; }
    QSize minimumSizeHint() const override { return {240, 90}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect plotRect() const;

    const RssiHistory* source = nullptr;
    QImage picture;
    int bottom = -110;
    int top = -20;
    QString title;
    QString count_label;
    int scans = 0;
};

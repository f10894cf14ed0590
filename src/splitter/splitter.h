#pragma once
#include <QColor>
#include <QList>
#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>

// Pane sizes after a click on a handle arrow. sizes: current pane sizes;
// remembered: one remembered size per pane (updated on collapse); index:
// the handle index i (between panes i - 1 and i). Out-of-range indices
// change nothing. Pure, so the rules are testable without widgets.
struct SplitterArrowResult {
    QList<int> sizes;
    QList<int> remembered;
    bool changed = false;
};
SplitterArrowResult splitterLeftArrow(const QList<int>& sizes, const QList<int>& remembered, int index);
SplitterArrowResult splitterRightArrow(const QList<int>& sizes, const QList<int>& remembered, int index);

// Vertical extent of the two arrows on a handle of height `height`:
// top of the upper arrow for mode 0 (top), 1 (centre), 2 (bottom).
int splitterArrowTop(int mode, int height, int arrow_width);

// A splitter handle carrying two small arrows: the upper one (pointing
// left) collapses/restores towards the left pane, the lower one the right.
class SplitterHandle : public QSplitterHandle {
    Q_OBJECT
public:
    SplitterHandle(int index, int width, int mode, const QColor& color, Qt::Orientation orientation,
                   QSplitter* parent);

    int index() const { return index_; }
    int mode() const { return mode_; }
    // Arrow width = width, arrow height = 2 * width; mode >= 0 replaces the mode.
    void setClickView(int width, int mode = -1);
    // 0 none, 1 upper (left) arrow, 2 lower (right) arrow at vertical position y.
    int arrowAt(int y) const;

signals:
    void left_clicked(int index);
    void right_clicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int arrowTop() const { return splitterArrowTop(mode_, height(), arrow_w); }

    int index_;
    int mode_;
    QColor color;
    int arrow_w;
};

class Splitter : public QSplitter {
    Q_OBJECT
public:
    explicit Splitter(QWidget* parent = nullptr);
    explicit Splitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setHandleWidth(int width);
    // The next handle the splitter creates carries the arrows.
    void setNextAddClick(int mode = 0, const QColor& color = Qt::darkGray);
    // Handles still alive (a handle goes with its pane), in creation order.
    QList<QSplitterHandle*> itemsHandle() const;
    QList<int> handlesSize() const { return handles_size; }
    // The style sheet text for a handle width.
    static QString handleStyle(int width);

public slots:
    void onLeftClicked(int index);
    void onRightClicked(int index);

protected:
    QSplitterHandle* createHandle() override;

private:
    void applyArrowResult(const SplitterArrowResult& result);

    QList<QPointer<QSplitterHandle>> items_handle; // owned by the splitter (Qt children)
    QList<int> handles_size;
    int handle_width;
    bool next_handle_click = false;
    int next_handle_click_mode = 0;
    QColor next_handle_click_color = Qt::darkGray;
};

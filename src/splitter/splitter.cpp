/*
 * Adds clickable collapse arrows to splitter handles. Through setNextAddClick, Splitter decides
 * per handle whether createHandle makes an arrow-bearing SplitterHandle or a plain one. It also
 * keeps a parallel list of handles and of remembered pane sizes. A click on an arrow emits the
 * handle's index; the splitter passes its current and remembered sizes to the pure functions
 * splitterLeftArrow or splitterRightArrow and applies what they return. Painting and hit testing
 * both place the arrow pair through splitterArrowTop, so they agree.
 */
#include "splitter/splitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

bool validHandle(const QList<int>& sizes, const QList<int>& remembered, int index) {
    // Index 0 is rejected because handle i sits between panes i - 1 and i, and the first pane has
    // nothing before it; remembered must hold a size for every pane indexed below.
    return index >= 1 && index < sizes.size() && remembered.size() >= sizes.size();
}

// Restores pane `target` from its neighbour `source`: the remembered size
// when it is known and smaller than the neighbour, else half the neighbour.
void restorePane(QList<int>& sizes, const QList<int>& remembered, int target, int source) {
    const int kept = remembered[target];
    // E.g. with sizes [0, 300], remembered 100 gives [100, 200]; remembered 0 (never collapsed) or
    // 400 gives half, [150, 150].
    const int give = (kept == 0 || kept >= sizes[source]) ? sizes[source] / 2 : kept;
    sizes[target] = give;
    sizes[source] -= give;
}

void collapsePane(QList<int>& sizes, QList<int>& remembered, int target, int neighbour) {
    // The size is saved before it is zeroed so a later restore can bring it back; e.g. [100, 200]
    // collapsing pane 0 gives [0, 300] with 100 remembered.
    remembered[target] = sizes[target];
    sizes[neighbour] += sizes[target];
    sizes[target] = 0;
}

SplitterArrowResult arrowClick(const QList<int>& sizes, const QList<int>& remembered, int index, bool left) {
    SplitterArrowResult r{sizes, remembered, false};
    if (!validHandle(sizes, remembered, index))
        return r;
    // The left arrow restores R or collapses L; the right arrow mirrors it.
    const int shrink = left ? index - 1 : index;
    const int grow = left ? index : index - 1;
    // Restoring takes priority: a left arrow on handle 1 with sizes [300, 0] restores pane 1,
    // while with [300, 200] it collapses pane 0. If the shrinking side is already 0, nothing
    // changes and changed stays false.
    if (r.sizes[grow] == 0 && r.sizes[shrink] > 0) {
        restorePane(r.sizes, r.remembered, grow, shrink);
        r.changed = true;
    } else if (r.sizes[shrink] > 0) {
        collapsePane(r.sizes, r.remembered, shrink, grow);
        r.changed = true;
    }
    return r;
}

} // namespace

SplitterArrowResult splitterLeftArrow(const QList<int>& sizes, const QList<int>& remembered, int index) {
    return arrowClick(sizes, remembered, index, true);
}

SplitterArrowResult splitterRightArrow(const QList<int>& sizes, const QList<int>& remembered, int index) {
    return arrowClick(sizes, remembered, index, false);
}

int splitterArrowTop(int mode, int height, int arrow_width) {
    switch (mode) {
    case 1:
        // The arrow pair is 4 * arrow_width tall, so this centres it; e.g. height 200 and width 5
        // give top 90, spanning 90 to 110.
        return height / 2 - 2 * arrow_width;
    case 2:
        // Bottom-aligned: the pair ends at the handle's lower edge.
        return height - 4 * arrow_width;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- SplitterHandle

SplitterHandle::SplitterHandle(int index, int width, int mode, const QColor& color,
                               Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent), index_(index), mode_(mode), color(color), arrow_w(width) {
    setMouseTracking(true);
}

void SplitterHandle::setClickView(int width, int mode) {
    arrow_w = width;
    // A negative mode keeps the current one, which is how setHandleWidth changes only the width.
    if (mode >= 0)
        mode_ = mode;
    update();
}

int SplitterHandle::arrowAt(int y) const {
    // Each arrow is twice as tall as it is wide.
    const int top = arrowTop();
    const int arrow_h = 2 * arrow_w;
    // The pair spans top to top + 4 * arrow_w; with top 90 and width 5, y 90 to 100 hits the upper
    // arrow and 101 to 110 the lower.
    if (y < top || y > top + 2 * arrow_h)
        return 0;
    return y <= top + arrow_h ? 1 : 2;
}

void SplitterHandle::paintEvent(QPaintEvent* event) {
    QSplitterHandle::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color);
    painter.setBrush(color);
    const int w = arrow_w;
    const int yt = arrowTop();
    // The upper triangle's tip is at x = 1, so it points left; the lower one's tip is at x = w -
    // 1, so it points right.
    const QPoint upper[3] = {{w - 1, yt + 1}, {1, yt + w}, {w - 1, yt + 2 * w - 1}};
    const QPoint lower[3] = {{1, yt + 2 * w + 1}, {w - 1, yt + 3 * w}, {1, yt + 4 * w - 1}};
    painter.drawPolygon(upper, 3);
    painter.drawPolygon(lower, 3);
}

// Over the arrows the handle is a button, not a drag grip.
void SplitterHandle::mouseMoveEvent(QMouseEvent* event) {
    if (arrowAt(event->pos().y()) != 0) {
        setCursor(Qt::ArrowCursor);
        event->accept();
        return;
    }
    // Outside the arrows the resize cursor returns and the base class handles dragging.
    setCursor(orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    QSplitterHandle::mouseMoveEvent(event);
}

void SplitterHandle::mousePressEvent(QMouseEvent* event) {
    // The base press handling runs first; the arrow signals follow it.
    QSplitterHandle::mousePressEvent(event);
    const int arrow = arrowAt(event->pos().y());
    if (arrow == 1)
        emit left_clicked(index_);
    else if (arrow == 2)
        emit right_clicked(index_);
}

// ---------------------------------------------------------------- Splitter

Splitter::Splitter(QWidget* parent) : Splitter(Qt::Horizontal, parent) {}

Splitter::Splitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent), handle_width(QSplitter::handleWidth()) {
    setStyleSheet(handleStyle(handle_width));
}

QString Splitter::handleStyle(int width) {
    return QStringLiteral("QSplitter::handle{") + QStringLiteral("background:rgba(0, 191, 255, 100);") +
           QStringLiteral("border-radius:") + QString::number(width / 2) + QStringLiteral("px;") +
           QStringLiteral("}");
}

void Splitter::setHandleWidth(int width) {
    // Widths below 3 are raised to 3.
    handle_width = std::max(3, width);
    QSplitter::setHandleWidth(handle_width);
    for (QSplitterHandle* handle : itemsHandle()) {
        // Only arrow handles are told the new width here; plain handles take QSplitter's own
        // width.
        if (auto* arrows = qobject_cast<SplitterHandle*>(handle))
            arrows->setClickView(handle_width);
    }
    // The style sheet is rebuilt because its border radius is half the width.
    setStyleSheet(handleStyle(handle_width));
}

QList<QSplitterHandle*> Splitter::itemsHandle() const {
    QList<QSplitterHandle*> alive;
    // A QPointer becomes null when its handle is deleted, so deleted handles drop out while the
    // rest keep their order.
    for (const QPointer<QSplitterHandle>& handle : items_handle) {
        if (handle)
            alive.append(handle);
    }
    return alive;
}

void Splitter::setNextAddClick(int mode, const QColor& color) {
    // The flag is one-shot: createHandle clears it, so only the next handle gets arrows.
    next_handle_click = true;
    next_handle_click_mode = mode;
    next_handle_click_color = color;
}

QSplitterHandle* Splitter::createHandle() {
    QSplitterHandle* handle = nullptr;
    if (next_handle_click) {
        next_handle_click = false;
        // count() at creation is passed as the handle's index, which the click signals carry back.
        auto* arrows = new SplitterHandle(count(), handle_width, next_handle_click_mode,
                                          next_handle_click_color, orientation(), this);
        connect(arrows, &SplitterHandle::left_clicked, this, &Splitter::onLeftClicked);
        connect(arrows, &SplitterHandle::right_clicked, this, &Splitter::onRightClicked);
        handle = arrows;
    } else {
        handle = QSplitter::createHandle();
    }
    items_handle.append(handle);
    // Each new handle adds a remembered size of 0, meaning unknown, which restorePane treats as
    // restore to half.
    handles_size.append(0);
    return handle;
}

void Splitter::applyArrowResult(const SplitterArrowResult& result) {
    // The remembered sizes are taken even when nothing changed; setSizes runs only on a change.
    handles_size = result.remembered;
    if (result.changed)
        setSizes(result.sizes);
}

void Splitter::onLeftClicked(int index) {
    applyArrowResult(splitterLeftArrow(sizes(), handles_size, index));
}

void Splitter::onRightClicked(int index) {
    applyArrowResult(splitterRightArrow(sizes(), handles_size, index));
}

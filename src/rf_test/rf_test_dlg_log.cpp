/*
 * Collects HTML log entries in a list and writes them into a QPlainTextEdit in one edit block when
 * a single-shot 40 ms timer fires, started by the first entry of a batch. flush adds each entry as
 * its own block, as appendHtml does, and scrolls to the end only if the view was already at the
 * bottom. clear drops pending entries with the view's text, and plainText flushes first so waiting
 * entries are included.
 */
#include "rf_test/rf_test_dlg_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

RfLogBuffer::RfLogBuffer(QPlainTextEdit* view) : QObject(view), log_view(view), timer(new QTimer(this)) {
    // A read-only log never needs undo; its history would double the memory.
    log_view->setUndoRedoEnabled(false);
    timer->setSingleShot(true);
    timer->setInterval(kFlushMs);
    connect(timer, &QTimer::timeout, this, &RfLogBuffer::flush);
}

void RfLogBuffer::append(const QString& html) {
    pending.append(html);
    // Only the first entry of a batch starts the timer, so a steady stream still shows every
    // kFlushMs instead of being postponed again and again.
    if (!timer->isActive())
        timer->start();
}

void RfLogBuffer::clear() {
    pending.clear();
    timer->stop();
    log_view->clear();
}

void RfLogBuffer::flush() {
    timer->stop();
    if (pending.isEmpty())
        return;
    QScrollBar* bar = log_view->verticalScrollBar();
    // Measured before inserting, since the maximum grows with the new text.
    const bool at_bottom = bar->value() >= bar->maximum();
    QTextDocument* doc = log_view->document();
    // The same steps as appendHtml: a new block in the view's current
    // formats, then the parsed fragment.
    const QTextCursor view_cursor = log_view->textCursor();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    for (const QString& html : qAsConst(pending)) {
        if (!doc->isEmpty())
            cursor.insertBlock(view_cursor.blockFormat(), view_cursor.charFormat());
        else
            cursor.setCharFormat(view_cursor.charFormat());
        cursor.insertFragment(QTextDocumentFragment::fromHtml(html, doc));
    }
    cursor.endEditBlock();
    pending.clear();
    if (at_bottom)
        bar->setValue(bar->maximum());
}

bool RfLogBuffer::isEmpty() const {
    return pending.isEmpty() && log_view->document()->isEmpty();
}

QString RfLogBuffer::plainText() {
    flush();
    return log_view->toPlainText();
}

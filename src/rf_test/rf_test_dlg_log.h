#pragma once
#include <QObject>
#include <QStringList>

class QPlainTextEdit;
class QTimer;

// Appends HTML entries to a log view in batches. A runner may log hundreds
// of entries a second for a whole day; one edit block per batch keeps an
// append cheap however long the log already is. Every entry still becomes
// its own paragraph, exactly as QPlainTextEdit::appendHtml makes it.
class RfLogBuffer : public QObject {
public:
    // How long an entry may wait before it is shown.
    static constexpr int kFlushMs = 40;

    explicit RfLogBuffer(QPlainTextEdit* view);

    QPlainTextEdit* view() const { return log_view; }
    void append(const QString& html);
    void clear();
    // Shows every pending entry now.
    void flush();
    bool isEmpty() const;
    int pendingCount() const { return pending.size(); }
    QString plainText();

private:
    QPlainTextEdit* log_view;
    QTimer* timer;
    QStringList pending;
};

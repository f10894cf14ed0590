#pragma once
#include <QMetaType>
#include <QString>
#include <functional>

class QMessageBox;
class QWidget;

using MsgCallback = std::function<void(bool)>;
Q_DECLARE_METATYPE(MsgCallback)

// Requests to the main window from any thread, for code that cannot link the
// main window's library (the panels: the main window links every panel).
// They emit its signals by name, so the slots run on the GUI thread. Each
// returns false when there is no main window (yet).
bool requestStatusView(int code, const QString& text);
bool requestMessageView(const QString& title, int mode, int icon, const QString& text = QString(),
                        const QString& info = QString(), MsgCallback callback = {},
                        QWidget* parent = nullptr);
// After a file was written: a question box naming its full path and
// offering to show it in the file manager (info: the question's text,
// "Written. Show it in the file manager?" by default).
bool requestShowWritten(const QString& title, const QString& path, const QString& info = QString());

// Gives the standard buttons of a message box their texts in the current
// language; call it after the buttons are set and before the box is shown.
void translateMessageBoxButtons(QMessageBox* box);

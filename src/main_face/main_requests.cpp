/*
 * Forwards status and message-box requests to the main window by calling its methods by name
 * through Qt's meta-object system, and relabels a message box's standard buttons for the current
 * language. requestShowWritten builds on requestMessageView: its callback opens the written file
 * in the file manager only on a yes.
 */
#include "main_face/main_requests.h"

#include "fun/fun.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/main_dlg.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QMessageBox>

namespace {
// Only the class declaration is used, never the main window's library.
QObject* mainWindow() {
    return gol.main_dlg;
}
} // namespace

bool requestStatusView(int code, const QString& text) {
    QObject* main = mainWindow();
    // invokeMethod also returns false when the main window has no method of that name taking these
    // argument types.
    return main &&
           QMetaObject::invokeMethod(main, "status_view_changed", Q_ARG(int, code), Q_ARG(QString, text));
}

bool requestMessageView(const QString& title, int mode, int icon, const QString& text, const QString& info,
                        MsgCallback callback, QWidget* parent) {
    QObject* main = mainWindow();
    return main &&
           QMetaObject::invokeMethod(main, "message_box_view", Q_ARG(QString, title), Q_ARG(int, mode),
                                     Q_ARG(int, icon), Q_ARG(QString, text), Q_ARG(QString, info),
                                     Q_ARG(MsgCallback, callback), Q_ARG(QWidget*, parent));
}

bool requestShowWritten(const QString& title, const QString& path, const QString& info) {
    const QString full = QFileInfo(path).absoluteFilePath();
    // An explicit info wins; else the language's question text, or an empty string when no
    // language is loaded.
    const QString ask = !info.isEmpty() ? info
                        : gol.language  ? gol.language->getStr(OUTPUT_SHOW_ASK_STR)
                                        : QString();
    return requestMessageView(title, 1, QMessageBox::Question, full, ask, [full](bool yes) {
        if (yes)
            Fun::explorerViewFile(full);
    });
}

void translateMessageBoxButtons(QMessageBox* box) {
    const int model = gol.language ? gol.language->getIntModel() : LGM_CN;
    for (QAbstractButton* button : box->buttons()) {
        const QString shown = LanguageControl::messageBoxButtonText(model, button->text());
        // An empty lookup keeps the button's own text.
        if (!shown.isEmpty())
            button->setText(shown);
    }
}

/*
 * Implements FunUi's file dialogs, standard icons and screen lookup. Open and save requests go
 * through runGuarded, which allows one dialog at a time. It sets dialog_shown and dialog_title
 * before the dialog and clears dialog_shown after it returns. A request made while a dialog is up
 * raises that window and returns an empty string. A dialog runner, when set, replaces the platform
 * dialog and gets the same title, start path and filter text.
 */
#include "fun/fun_ui.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

// Builds the Qt filter string: ("ini", ".ini") gives "ini (*.ini)", a "*" extension gives "(*)",
// and several pairs are joined by ";;".
QString FunUi::filterText(const FileFilters& filters) {
    if (filters.isEmpty())
        return QStringLiteral("All files (*)");
    QStringList parts;
    for (const auto& f : filters) {
        const QString pattern =
            f.second == QLatin1String("*") ? QStringLiteral("*") : QStringLiteral("*") + f.second;
        parts << QStringLiteral("%1 (%2)").arg(f.first, pattern);
    }
    return parts.join(QStringLiteral(";;"));
}

// Only a path naming an existing file is replaced, by that file's folder. Any other text, a
// missing path included, is passed on unchanged.
QString FunUi::startFolder(const QString& start) {
    if (start.isEmpty())
        return QDir::currentPath();
    QFileInfo info(start);
    if (info.isFile())
        return info.absolutePath();
    return start;
}

void FunUi::raiseShownDialog(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == title) {
            w->showNormal();
            w->raise();
            return;
        }
    }
}

QString FunUi::runGuarded(bool save, const QString& title, const QString& start, const FileFilters& filters) {
    // A second request returns empty, just as a cancelled dialog does, so callers cannot tell the
    // two apart.
    if (dialog_shown) {
        raiseShownDialog(dialog_title);
        return QString();
    }
    dialog_shown = true;
    // The dialog carries the remembered title, the default one included:
    // a second request finds the shown dialog by it.
    dialog_title = !title.isEmpty() ? title : QString::fromUtf8(save ? u8"另存为" : u8"打开");
    QString chosen;
    if (dialog_runner) {
        chosen = dialog_runner(save, dialog_title, start, filterText(filters));
    } else if (save) {
        chosen = QFileDialog::getSaveFileName(nullptr, dialog_title, start, filterText(filters));
    } else {
        chosen = QFileDialog::getOpenFileName(nullptr, dialog_title, start, filterText(filters));
    }
    dialog_shown = false;
    return chosen;
}

QString FunUi::getOpenFile(const FileFilters& filters, const QString& title, const QString& start) {
    return runGuarded(false, title, startFolder(start), filters);
}

QString FunUi::getSaveFile(const FileFilters& filters, const QString& file_name, const QString& title,
                           const QString& start) {
    QString folder = startFolder(start);
    if (!file_name.isEmpty())
        folder = QDir(folder).filePath(file_name);
    return runGuarded(true, title, folder, filters);
}

// Not guarded by dialog_shown. A missing start path gives an empty folder, and the runner learns
// that a folder is wanted from the filter text "dir".
QString FunUi::getDirPath(const QString& title, const QString& start) {
    const QString folder = QFileInfo::exists(start) ? QFileInfo(start).absoluteFilePath() : QString();
    if (dialog_runner)
        return dialog_runner(false, title, folder, QStringLiteral("dir"));
    return QFileDialog::getExistingDirectory(nullptr, title, folder);
}

QIcon FunUi::getQtStdIcon(int standard_pixmap) {
    return QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(standard_pixmap));
}

// nullopt when no screen contains the mouse position.
std::optional<QRect> FunUi::getCurrentScreenRect() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        return std::nullopt;
    return screen->geometry();
}

#pragma once
#include "fun/fun.h"

#include <QIcon>
#include <QPair>
#include <QRect>
#include <QVector>
#include <optional>

class QWidget;

// (label, extension) pairs, e.g. ("ini", ".ini"); "*" stands for all files.
using FileFilters = QVector<QPair<QString, QString>>;

// The utilities that need the GUI: file dialogs (one at a time), standard
// icons and the screen under the mouse. GUI thread only.
class FunUi : public Fun {
public:
    QString getOpenFile(const FileFilters& filters = {}, const QString& title = QString(),
                        const QString& start = QString());
    QString getSaveFile(const FileFilters& filters = {}, const QString& file_name = QString(),
                        const QString& title = QString(), const QString& start = QString());
    QString getDirPath(const QString& title = QString(), const QString& start = QString());
    static QIcon getQtStdIcon(int standard_pixmap);
    static std::optional<QRect> getCurrentScreenRect();

    bool dialogShown() const { return dialog_shown; }
    // Test hook: replaces the platform dialog. Gets (save?, title, start
    // folder, filter text) and returns the chosen path.
    using DialogRunner = std::function<QString(bool, const QString&, const QString&, const QString&)>;
    void setDialogRunner(DialogRunner runner) { dialog_runner = std::move(runner); }

private:
    QString runGuarded(bool save, const QString& title, const QString& start, const FileFilters& filters);
    static QString filterText(const FileFilters& filters);
    static QString startFolder(const QString& start);
    static void raiseShownDialog(const QString& title);

    bool dialog_shown = false;
    QString dialog_title;
    DialogRunner dialog_runner;
};

#pragma once
// The tool's main window with its menu bar, driven as a user drives it: file
// dialogs and message boxes are answered through the window's seams, and the
// programs the tool starts (opener, file manager service) are stubs first on
// PATH that record their arguments.
#include "main_face/main_dlg.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class MenuCtrl;
class FunUi;

struct BoxSeen {
    QString title;
    QString text;
    QString info;
    int icon = 0;
};

struct DialogSeen {
    bool save = false;
    QString title;
    QString start;
    QString filter;
};

class MenuRig {
public:
    MenuRig();
    ~MenuRig();

    // Starts the tool (settings file of the working folder) in a language.
    void open(int language);
    void close();
    MainDlg& main() { return *dlg; }
    MenuCtrl& menu();
    FunUi& fun();

    // Answers for the next file dialogs, in order; an empty answer cancels.
    QStringList dialog_answers;
    QList<DialogSeen> dialogs;
    // Yes or No for question boxes.
    bool box_yes = true;
    QList<BoxSeen> boxes;

    // Stub programs.
    QString stubDir() const { return stubs.path(); }
    // Lines the stub opener (xdg-open) and the file manager service
    // (dbus-send) recorded so far.
    QStringList openerLog() const;
    QStringList fileManagerLog() const;
    void clearLogs();
    // Seconds the stub file manager service takes to answer; its exit code.
    void setFileManager(int delay_s, int exit_code);
    // Takes the opener off PATH (no program to open files).
    void removeOpener();
    // The desktop's answer to "which application opens PDF files": one, or
    // none at all.
    void setPdfHandler(bool present);
    void restoreOpener();

private:
    void installHooks();
    QTemporaryDir stubs;
    QByteArray old_path;
    std::unique_ptr<MainDlg> dlg;
};

/*
 * Parses the command line first, so help, version and errors print and exit before any GUI exists.
 * Otherwise it prepares the GUI and runs the main window, and the dialog is destroyed before
 * guiShutdown drops the global objects.
 */
#include "main_face/command_line.h"
#include "main_face/gui_init.h"
#include "main_face/main_dlg.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    const CommandLineResult cl = parseToolCommandLine(argc, argv);
    if (cl.action == CommandLineResult::Action::Exit) {
        std::fputs(cl.out.toLocal8Bit().constData(), stdout);
        std::fputs(cl.err.toLocal8Bit().constData(), stderr);
        return cl.exit_code;
    }
    guiPrepare();
    QApplication app(argc, argv);
    guiInit(&app);
    int rc = 0;
    {
        MainDlg dlg;
        dlg.followSystemQuit();
        dlg.show();
        rc = app.exec();
    }
    guiShutdown();
    return rc;
}

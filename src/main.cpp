#include "main_face/gui_init.h"
#include "main_face/main_dlg.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[]) {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    guiInit(&app);
    int rc = 0;
    {
        MainDlg dlg;
        dlg.show();
        rc = app.exec();
    }
    guiShutdown();
    return rc;
}

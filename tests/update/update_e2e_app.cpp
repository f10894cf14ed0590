// The tool's window as a copied program for the end-to-end update test: it
// answers every question with Yes and writes each box's title and text to
// the file named by its first argument.
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "main_face/main_dlg.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString log = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    guiInit(&app);
    gol.language->setModel(LGM_EN);
    int rc = 0;
    {
        MainDlg dlg;
        dlg.setMessageBoxRunner([log](QMessageBox* box) {
            QFile file(log);
            if (file.open(QIODevice::Append)) {
                file.write((box->windowTitle() + QLatin1Char('|') + box->text()).toUtf8().replace('\n', ' ') +
                           '\n');
            }
            return int(box->standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
        });
        dlg.show();
        rc = app.exec();
    }
    guiShutdown();
    return rc;
}

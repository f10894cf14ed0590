// Pictures of the menus and dialogs for a look by eye:
//   QT_QPA_PLATFORM=offscreen build/bench/menu_shot <folder>
// Writes, for both languages, the File menu of each tab, the View, Settings
// and Help menus (with the RF test demo submenu), the options and the About
// dialog, each as the whole screen with the window and the open menu.
#include "about/about_dlg.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "main_face/main_dlg.h"
#include "main_face/menu_ctrl.h"
#include "settings/config_option_dlg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>

namespace {
void waitMs(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The window with the given pop-ups painted where they are on screen.
QImage compose(QWidget* window, const QList<QWidget*>& popups) {
    // The image is 300 px larger than the window frame in each direction, so menus that extend
    // past the window still fit on the dark grey background.
    QImage image(window->frameGeometry().size() + QSize(300, 300), QImage::Format_ARGB32);
    image.fill(Qt::darkGray);
    QPainter p(&image);
    // Pop-ups are drawn relative to the window's client area, which window->grab() draws at 0,0.
    // Null or hidden pop-ups, such as an absent submenu, are skipped.
    const QPoint origin = window->geometry().topLeft();
    p.drawPixmap(0, 0, window->grab());
    for (QWidget* w : popups)
        if (w && w->isVisible())
            p.drawPixmap(w->geometry().topLeft() - origin, w->grab());
    return image;
}

void shot(const QString& path, QWidget* window, const QList<QWidget*>& popups = {}) {
    // The 150 ms wait gives the pop-ups time to paint before they are grabbed.
    waitMs(150);
    compose(window, popups).save(path);
}

void menuShot(MainDlg& dlg, QMenu* menu, const QString& path, QMenu* sub = nullptr) {
    const QRect bar = dlg.ui.menubar->actionGeometry(menu->menuAction());
    // The menu opens just below its entry on the menu bar, where a click would place it.
    menu->popup(dlg.ui.menubar->mapToGlobal(bar.bottomLeft()));
    waitMs(100);
    if (sub) {
        menu->setActiveAction(sub->menuAction());
        // The submenu opens at the top-right corner of its action, beside the open menu.
        sub->popup(menu->mapToGlobal(menu->actionGeometry(sub->menuAction()).topRight()));
        waitMs(100);
    }
    shot(path, &dlg, {menu, sub});
    // Both menus are hidden again, so the next shot starts with nothing open.
    if (sub)
        sub->hide();
    menu->hide();
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: menu_shot <folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    for (int language : {int(LGM_EN), int(LGM_CN)}) {
        const QString tag = language == LGM_EN ? QStringLiteral("en") : QStringLiteral("cn");
        // Each language gets its own guiInit and guiShutdown. The inner block destroys the window
        // before guiShutdown runs.
        guiInit(&app);
        gol.language->setModel(language);
        {
            MainDlg dlg;
            // A fixed geometry keeps the pictures of the two languages the same size and position.
            dlg.setGeometry(40, 40, 900, 600);
            dlg.show();
            while (!dlg.startupDone())
                waitMs(10);
            for (int tab = 0; tab < 4; ++tab) {
                dlg.ui.mainTabWidget->setCurrentIndex(tab);
                menuShot(dlg, dlg.menu_ctrl->file_bar,
                         out.filePath(QStringLiteral("file_tab%1_%2.png").arg(tab).arg(tag)));
            }
            MenuCtrl& m = *dlg.menu_ctrl;
            menuShot(dlg, m.view_bar, out.filePath(QStringLiteral("view_%1.png").arg(tag)));
            menuShot(dlg, m.setting_bar, out.filePath(QStringLiteral("settings_%1.png").arg(tag)));
            // The demo submenu is reached through its first action's parent.
            QMenu* demo = qobject_cast<QMenu*>(m.demo_items.at(0)->parent());
            menuShot(dlg, m.help_bar, out.filePath(QStringLiteral("help_%1.png").arg(tag)), demo);

            dlg.viewOptionDlg();
            waitMs(200);
            shot(out.filePath(QStringLiteral("options_%1.png").arg(tag)), dlg.option_face);
            dlg.option_face->close();
            dlg.viewAbout();
            waitMs(200);
            AboutDlg* about = dlg.findChild<AboutDlg*>();
            // When no About dialog is found as a child of the window, that picture is skipped.
            if (about) {
                shot(out.filePath(QStringLiteral("about_%1.png").arg(tag)), about);
                about->close();
            }
            dlg.close();
        }
        guiShutdown();
    }
    return 0;
}

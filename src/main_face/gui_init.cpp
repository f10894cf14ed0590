#include "main_face/gui_init.h"

#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "res/icon.h"

#include <QApplication>

namespace {
Icon* ownedIcon = nullptr;
}

void guiInit(QApplication* app) {
    LanguageControl::setStyleSheetApplier([](const QString& sheet) {
        if (qApp)
            qApp->setStyleSheet(sheet);
    });
    delete ownedIcon;
    ownedIcon = new Icon();
    gol.icon = ownedIcon;
    gol.initCore(app, std::make_unique<FunUi>());
}

void guiShutdown() {
    gol.reset();
    delete ownedIcon;
    ownedIcon = nullptr;
    LanguageControl::setStyleSheetApplier({});
}

/*
 * Wraps start-up and shutdown of a GUI run around the global context. The icons are owned here and
 * lent to gol. guiShutdown resets gol, which clears gol.icon, before freeing the icons it points
 * to.
 */
#include "main_face/gui_init.h"

#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "res/icon.h"

#include <QApplication>
#include <memory>

namespace {
std::unique_ptr<Icon> owned_icon;
}

void guiPrepare() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

void guiInit(QApplication* app) {
    owned_icon = std::make_unique<Icon>();
    gol.icon = owned_icon.get();
    gol.initCore(app, std::make_unique<FunUi>());
}

void guiShutdown() {
    gol.reset();
    owned_icon.reset();
}

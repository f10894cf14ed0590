/*
 * Holds the single global Gol. initCore builds the core objects in dependency order: the config
 * takes its file name from the version, and the language reads the config. reset destroys them in
 * reverse and then clears the borrowed pointers.
 */
#include "gol.h"

#include "config/config.h"
#include "fun/fun.h"
#include "language/languge.h"
#include "res/font.h"
#include "version/version.h"

Gol gol;

void Gol::initCore(QCoreApplication* app, std::unique_ptr<Fun> fun_obj) {
    main_app = app;
    version = std::make_unique<Version>();
    face_cfg = std::make_unique<FaceConfig>(version->name + QLatin1String(kConfigFileSuffix));
    face_cfg->loadConfig();
    language = std::make_unique<LanguageControl>(face_cfg.get());
    fun = fun_obj ? std::move(fun_obj) : std::make_unique<Fun>();
    font = std::make_unique<Font>();
}

void Gol::reset() {
    font.reset();
    fun.reset();
    language.reset();
    face_cfg.reset();
    version.reset();
    main_dlg = nullptr;
    icon = nullptr;
    main_app = nullptr;
}

Gol::~Gol() {
    reset();
}

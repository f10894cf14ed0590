#pragma once
#include <memory>

class QCoreApplication;
class MainDlg;
class Version;
class Icon;
class FaceConfig;
class LanguageControl;
class Fun;
class Font;

// The process-wide shared objects, created once at start-up in this order.
// The GUI library sets main_dlg and icon; the core objects are created by
// initCore so that tests without a display can use them too.
struct Gol {
    QCoreApplication* main_app = nullptr;
    MainDlg* main_dlg = nullptr;
    std::unique_ptr<Version> version;
    Icon* icon = nullptr; // owned by the GUI start-up
    std::unique_ptr<FaceConfig> face_cfg;
    std::unique_ptr<LanguageControl> language;
    std::unique_ptr<Fun> fun;
    std::unique_ptr<Font> font;

    // Creates version, settings store (loaded at once), language, fun and
    // font. fun may be given (the GUI passes its dialog-capable variant).
    void initCore(QCoreApplication* app, std::unique_ptr<Fun> fun_obj = nullptr);
    // Drops every object; called before the application object dies.
    void reset();
    ~Gol();
};

extern Gol gol;

#pragma once
class QApplication;

// Before the application object exists: the high-DPI policy, and no OpenGL
// integration for X11 unless the user asks for one (QT_XCB_GL_INTEGRATION):
// the tool draws nothing with OpenGL, and loading a software GL renderer
// costs start-up time and tens of megabytes.
void guiPrepare();

// Fills the global context for a GUI run: application object, icons,
// settings (loaded), language, utilities
// and fonts. guiShutdown drops them again before the application dies.
void guiInit(QApplication* app);
void guiShutdown();

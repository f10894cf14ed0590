#pragma once
class QApplication;

// Fills the global context for a GUI run: application object, icons,
// settings (loaded), language (with the message-box button texts), utilities
// and fonts. guiShutdown drops them again before the application dies.
void guiInit(QApplication* app);
void guiShutdown();

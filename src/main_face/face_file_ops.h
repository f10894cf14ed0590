#pragma once
#include <QString>

class MainDlg;

// Outcome of a pinout export: status above 0 written, 0 cancelled, below 0
// failed; the path is the chosen file.
struct ExportOutcome {
    int status = -1;
    QString path;
};

// What the File menu asks of the panel on a tab (0 RF test, 1 RF signal
// collection, 2 pinout, 3 firmware download). A tab without such a panel
// refuses: loads and saves fail, exports report failure.
namespace face_files {
bool allowOpen(MainDlg& main, int tab);
// Above 0 on success.
int load(MainDlg& main, int tab, const QString& path);
bool save(MainDlg& main, int tab, const QString& path);
ExportOutcome pinoutPdf(MainDlg& main, const QString& title);
ExportOutcome pinoutOverlay(MainDlg& main, const QString& title);
} // namespace face_files

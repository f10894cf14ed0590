/*
 * Sends the File menu's open, save and export requests to the panel on a tab. Each helper is a
 * pair of overloads chosen at compile time. Every call passes 0, an int, so the int overload wins
 * whenever its decltype return type is well-formed; if the panel lacks the method, substitution
 * fails quietly and the long overload is used.
 */
#include "main_face/face_file_ops.h"

#include "dfu/dfu_face_dlg.h"
#include "main_face/main_dlg.h"
#include "pinout/pointout_dlg.h"
#include "rf_signal_collection/rf_signal_collection_dlg.h"
#include "rf_test/rf_test_dlg.h"

#include <utility>

// The pinout and firmware download panels gain their file operations in
// their own modules; until a panel has one, the overloads taking `long`
// stand in and refuse. The `int` overloads win whenever the panel has the
// operation.
namespace {

// The trailing return type both tests that checkAllowOpen exists and converts its result to bool.
template <typename P> auto allowOpenOf(P* p, int) -> decltype(bool(p->checkAllowOpen())) {
    return p->checkAllowOpen();
}
// A panel without checkAllowOpen always allows opening.
template <typename P> bool allowOpenOf(P*, long) {
    return true;
}

template <typename P>
auto openOf(P* p, const QString& path, int) -> decltype(int(p->openFromConfigFile(path))) {
    return p->openFromConfigFile(path);
}
// -1 marks the load as failed, since callers count only values above 0 as success.
template <typename P> int openOf(P*, const QString&, long) {
    return -1;
}

template <typename P>
auto saveOf(P* p, const QString& path, int) -> decltype(bool(p->saveToConfigFile(path))) {
    return p->saveToConfigFile(path);
}
template <typename P> bool saveOf(P*, const QString&, long) {
    return false;
}

template <typename P>
auto pinoutLoadOf(P* p, const QString& path, int) -> decltype(int(p->loadConfigFromFile(path))) {
    return p->loadConfigFromFile(path);
}
template <typename P> int pinoutLoadOf(P*, const QString&, long) {
    return -1;
}

template <typename P>
auto pinoutSaveOf(P* p, const QString& path, int) -> decltype(bool(p->saveConfigToFile(path))) {
    return p->saveConfigToFile(path);
}
template <typename P> bool pinoutSaveOf(P*, const QString&, long) {
    return false;
}

// An export answers [status, path] as a struct or as a pair.
template <typename R>
auto outcomeOf(const R& r, int) -> decltype(ExportOutcome{int(r.status), QString(r.path)}) {
    return ExportOutcome{int(r.status), QString(r.path)};
}
// Used for a pair-like result. A type that also has status and path members still takes the struct
// form, because 0 matches int exactly.
template <typename R>
auto outcomeOf(const R& r, long) -> decltype(ExportOutcome{int(r.first), QString(r.second)}) {
    return ExportOutcome{int(r.first), QString(r.second)};
}

// The return type is outcomeOf's, so the panel's result must also fit one of the two outcome
// shapes; otherwise the refusing overload is chosen.
template <typename P>
auto pdfOf(P* p, const QString& title, int) -> decltype(outcomeOf(p->savePinoutPdfFile(title), 0)) {
    return outcomeOf(p->savePinoutPdfFile(title), 0);
}
// The default ExportOutcome has status -1, which reports a failure.
template <typename P> ExportOutcome pdfOf(P*, const QString&, long) {
    return {};
}

template <typename P>
auto overlayOf(P* p, const QString& title, int) -> decltype(outcomeOf(p->savePinoutOverlayFile(title), 0)) {
    return outcomeOf(p->savePinoutOverlayFile(title), 0);
}
template <typename P> ExportOutcome overlayOf(P*, const QString&, long) {
    return {};
}

} // namespace

namespace face_files {

// Tab 2 is allowed without asking its panel. Any index outside 0..3 is refused.
bool allowOpen(MainDlg& main, int tab) {
    switch (tab) {
    case 0:
        return allowOpenOf(main.rf_test_face, 0);
    case 1:
        return allowOpenOf(main.rf_signal_collection_face, 0);
    case 2:
        return true; // the pinout tab loads at any time
    case 3:
        return allowOpenOf(main.dfu_face, 0);
    default:
        return false;
    }
}

// The pinout tab loads through loadConfigFromFile and the other tabs through openFromConfigFile;
// an unknown tab gives -1.
int load(MainDlg& main, int tab, const QString& path) {
    switch (tab) {
    case 0:
        return openOf(main.rf_test_face, path, 0);
    case 1:
        return openOf(main.rf_signal_collection_face, path, 0);
    case 2:
        return pinoutLoadOf(main.pinout_face, path, 0);
    case 3:
        return openOf(main.dfu_face, path, 0);
    default:
        return -1;
    }
}

// Saving splits the same way: saveConfigToFile on the pinout tab, saveToConfigFile elsewhere, and
// false for an unknown tab.
bool save(MainDlg& main, int tab, const QString& path) {
    switch (tab) {
    case 0:
        return saveOf(main.rf_test_face, path, 0);
    case 1:
        return saveOf(main.rf_signal_collection_face, path, 0);
    case 2:
        return pinoutSaveOf(main.pinout_face, path, 0);
    case 3:
        return saveOf(main.dfu_face, path, 0);
    default:
        return false;
    }
}

ExportOutcome pinoutPdf(MainDlg& main, const QString& title) {
    return pdfOf(main.pinout_face, title, 0);
}

ExportOutcome pinoutOverlay(MainDlg& main, const QString& title) {
    return overlayOf(main.pinout_face, title, 0);
}

} // namespace face_files

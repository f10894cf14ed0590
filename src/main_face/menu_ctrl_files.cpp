// The File menu's commands: open and save the current tab's configuration
// file, and the pinout tab's two exports.
#include "main_face/face_file_ops.h"
#include "main_face/main_dlg.h"
#include "main_face/menu_ctrl.h"

#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"

#include <QFileInfo>
#include <QMessageBox>

namespace {
// These match QMessageBox's icon values: NoIcon 0, Warning 2, Critical 3, Question 4.
constexpr int kBoxNoIcon = 0;
constexpr int kBoxWarning = 2;
constexpr int kBoxCritical = 3;
constexpr int kBoxQuestion = 4;

QString str(int id) {
    return gol.language->getStr(id);
}

FunUi* funUi() {
    // Null when gol.fun is not a FunUi; the callers then open no dialog and do nothing.
    return dynamic_cast<FunUi*>(gol.fun.get());
}
} // namespace

QString MenuCtrl::defaultFileName(int tab) {
    switch (tab) {
    case 0:
        return QStringLiteral("RF_Test_Config.ini");
    case 1:
        return QStringLiteral("RF_Singal_colloction_config.ini");
    case 2:
        return QStringLiteral("Pinout_Config.ini");
    case 3:
        return QStringLiteral("DFU_Face_Config.ini");
    default:
        return QString();
    }
}

QString MenuCtrl::withIniSuffix(const QString& path) {
    // Example: "cfg.INI" stays as it is, "cfg.txt" becomes "cfg.txt.ini" and "cfg" becomes
    // "cfg.ini".
    if (QFileInfo(path).suffix().compare(QLatin1String("ini"), Qt::CaseInsensitive) == 0)
        return path;
    return path + QStringLiteral(".ini");
}

QString MenuCtrl::withZipSuffix(const QString& path, const QString& ext) {
    // "No extension at all": a name like "demo." keeps its dot as chosen.
    if (QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    return path + ext;
}

void MenuCtrl::showBox(const QString& title, int icon, const QString& text, const QString& info) {
    if (parent)
        parent->setToMessageView(title, 0, icon, text, info);
}

bool MenuCtrl::confirmReplace(const QString& title, const QString& path) {
    // No question when nothing is there; with a file in place and no parent, the answer is no.
    if (!QFileInfo::exists(path))
        return true;
    return parent && parent->setMessageView(title, 1, kBoxQuestion, path, str(FILE_REPLACE_ASK_STR));
}

QString MenuCtrl::saveDialog(const QString& filter_ext, const QString& name, const QString& title,
                             const QString& start) {
    FunUi* fun = funUi();
    // One filter whose name and pattern are both filter_ext.
    return fun ? fun->getSaveFile({{filter_ext, filter_ext}}, name, title, start) : QString();
}

bool MenuCtrl::openFaceConfigBeforeCheck() {
    // Opening needs the window and face_files::allowOpen's consent for the current tab;
    // openFaceConfig reports a refusal as busy.
    return parent && face_files::allowOpen(*parent, face_idx);
}

void MenuCtrl::openFaceConfig(const QString& title) {
    if (!openFaceConfigBeforeCheck()) {
        showBox(title, kBoxWarning, str(BUSY_NO_ALLOW_STR), QString());
        return;
    }
    FunUi* fun = funUi();
    if (!fun)
        return;
    // Starts in the last open folder, else the last save folder; when both are empty, getOpenFile
    // picks the start.
    const QString start = !open_cfg_dir.isEmpty() ? open_cfg_dir : save_cfg_dir;
    const QString path = fun->getOpenFile({{QStringLiteral("ini"), QStringLiteral(".ini")}}, title, start);
    if (path.isEmpty())
        return;
    // The folder is remembered even if loading then fails.
    open_cfg_dir = QFileInfo(path).absolutePath();
    // Only a positive load result counts as success; zero and below report failure.
    if (face_files::load(*parent, face_idx, path) > 0)
        showBox(title, kBoxNoIcon, path, str(OPEN_SUCCESS_STR));
    else
        showBox(title, kBoxCritical, path, str(OPEN_FAIL_STR));
}

void MenuCtrl::saveFaceConfig(const QString& title) {
    if (!parent)
        return;
    // The save folder comes first here, the open folder second.
    const QString start = !save_cfg_dir.isEmpty() ? save_cfg_dir : open_cfg_dir;
    const QString chosen = saveDialog(QStringLiteral(".ini"), defaultFileName(face_idx), title, start);
    if (chosen.isEmpty())
        return;
    // The folder is taken from the chosen name; adding the suffix does not change it.
    save_cfg_dir = QFileInfo(chosen).absolutePath();
    const QString path = withIniSuffix(chosen);
    // The dialog confirmed replacing the chosen name, not the completed one.
    if (path != chosen && !confirmReplace(title, path))
        return;
    if (face_files::save(*parent, face_idx, path))
        showBox(title, kBoxNoIcon, path, str(SAVE_SUCCESS_STR));
    else
        showBox(title, kBoxCritical, path, str(SAVE_FAIL_STR));
}

namespace {
void showExport(MenuCtrl& menu, const QString& title, const ExportOutcome& out) {
    // A positive status shows the written file in the file manager, a negative one reports
    // failure, and zero shows nothing.
    if (out.status > 0)
        Fun::explorerViewFile(out.path);
    else if (out.status < 0 && menu.parent)
        menu.parent->setToMessageView(title, 0, kBoxCritical, out.path, str(SAVE_FAIL_STR));
}
} // namespace

void MenuCtrl::outputPinoutConfig(const QString& title) {
    if (parent)
        showExport(*this, title, face_files::pinoutPdf(*parent, title));
}

void MenuCtrl::outputPinoutOverlayFile(const QString& title) {
    if (parent)
        showExport(*this, title, face_files::pinoutOverlay(*parent, title));
}

/*
 * Runs the Help menu's version check and the optional download that follows it. dealCheckUpdate
 * asks version_update for the server version; the answer is posted back to this object's thread,
 * where viewCheckResult either shows why the check failed or shows both versions and asks whether
 * to download. viewCheckResult stores the server's version and url in version and update_url, so a
 * download only has something to fetch after a check has reached the server. A yes starts
 * dealDownloadFile through startThread. That call downloads the file, may rename a program to the
 * server version's name, and then shows the file.
 */
#include "main_face/update_menu.h"
#include "update/http_fetch.h"

#include "config/config.h"
#include "fun/fun.h"
#include "fun/safe_write.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/main_dlg.h"
#include "main_face/main_requests.h"
#include "platform/platform.h"
#include "update/version_update.h"
#include "version/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace {
QString str(int id) {
    return gol.language->getStr(id);
}
} // namespace

// The guarded lists are built once here. The settings file is added only when gol.face_cfg exists,
// and the executable folder only when checkSelfMode() returns 2.
UpdateMenuFlow::UpdateMenuFlow(MainDlg* main_dlg) : main(main_dlg) {
    tool_files << QCoreApplication::applicationFilePath();
    if (gol.face_cfg)
        tool_files << QFileInfo(gol.face_cfg->fileName()).absoluteFilePath();
    if (gol.version)
        tool_folders << Fun::getRealPath(gol.version->res_file_path);
    if (Fun::checkSelfMode() == 2)
        tool_folders << platform::executableDir();
}

// Files are compared with safe_write::sameFile and folders with safe_write::isInside, and the
// first hit returns true. With both lists empty, nothing counts as a tool file.
bool UpdateMenuFlow::isToolFile(const QString& path) const {
    for (const QString& f : tool_files)
        if (safe_write::sameFile(f, path))
            return true;
    for (const QString& d : tool_folders)
        if (safe_write::isInside(path, d))
            return true;
    return false;
}

// HttpStatus puts the server's status code into its text. None and Other fall through to the raw
// network error, and give an empty string when that error is empty too.
QString UpdateMenuFlow::checkFailText(const ServerVersion& server) {
    using F = HttpFetch::Failure;
    switch (F(server.failure)) {
    case F::HostNotFound:
        return str(UPDATE_HOST_FAIL_STR);
    case F::Tls:
        return str(UPDATE_TLS_FAIL_STR);
    case F::HttpStatus:
        return str(UPDATE_HTTP_FAIL_STR).arg(server.http_status);
    case F::Timeout:
        return str(UPDATE_TIMEOUT_STR);
    case F::Refused:
        return str(UPDATE_REFUSED_STR);
    case F::None:
    case F::Other:
        break;
    }
    return server.error.isEmpty() ? QString() : str(UPDATE_OTHER_FAIL_STR).arg(server.error);
}

// With no version_update nothing happens. Without a key, only a notice is shown and no request is
// sent. The check's callback posts viewCheckResult as a queued call on this object, with the
// result captured by value, so the dialog work runs on this object's thread.
void UpdateMenuFlow::dealCheckUpdate() {
    if (!main->version_update)
        return;
    if (!main->version_update->settings().hasKey()) {
        main->setToMessageView(str(CHECK_UPDATE_STR), 0, QMessageBox::Information, str(UPDATE_NO_KEY_STR));
        return;
    }
    main->version_update->startServerCheck([this](const ServerVersion& server) {
        QMetaObject::invokeMethod(
            this, [this, server] { viewCheckResult(server); }, Qt::QueuedConnection);
    });
}

// An unreached server shows a critical message with checkFailText as detail. Otherwise the version
// and url are stored before the question is shown, because the yes answer leads to
// dealDownloadFile, which reads them.
void UpdateMenuFlow::viewCheckResult(const ServerVersion& server) {
    if (!server.reached) {
        main->setToMessageView(str(CHECK_UPDATE_STR), 0, QMessageBox::Critical, str(CHECK_UPDATE_FAIL_STR),
                               checkFailText(server));
        return;
    }
    version = server.version;
    update_url = server.url;
    const QString text = str(CURRENT_VERSION_STR) + QStringLiteral(" V") + gol.version->calcVersionStr() +
                         QLatin1Char('\n') + str(SEVER_VERSION_STR) + QStringLiteral(" V") +
                         gol.version->calcVersionStr(version);
    main->setToMessageView(str(CHECK_UPDATE_STR), 1, QMessageBox::Question, text, str(ASK_DOWNLOAD_STR),
                           [this](bool yes) { dowloadDeal(yes); });
}

// A no answer does nothing; the stored version and url stay for a later download.
void UpdateMenuFlow::dowloadDeal(bool yes) {
    if (yes)
        startDownload();
}

// Returns false when there is no version_update or when startThread reports failure.
bool UpdateMenuFlow::startDownload() {
    return main->version_update && main->version_update->startThread(QStringLiteral("dealDownloadFile"),
                                                                     [this] { dealDownloadFile(); });
}

// Example: "tool.EXE" with versioned name "tool_v2" gives "tool_v2.exe". Where exeSuffix() is
// empty, "tool" gives "tool_v2". "notes.txt" gives an empty string and keeps its name.
QString UpdateMenuFlow::renameTarget(const QString& file_name, const QString& versioned_name) {
    if (file_name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return versioned_name + QStringLiteral(".exe");
    // Where programs carry no suffix, a file without one is the program.
    if (platform::exeSuffix().isEmpty() && QFileInfo(file_name).suffix().isEmpty())
        return versioned_name;
    return QString();
}

// Runs through startThread. The target passed is empty when checkSelfMode() is 1 and ".."
// otherwise.
void UpdateMenuFlow::dealDownloadFile() {
    main->setUpdateDlgView(str(DOWNLOAD_STR), str(DLD_UPDATE_STR));
    const QString target = Fun::checkSelfMode() == 1 ? QString() : QStringLiteral("..");
    const DownloadResult got = main->version_update->downloadUpdateFile(
        update_url, [this](qint64 t, qint64 s) { main->versionUpdateProgressView(t, s); }, target);
    // Emitted before ok is checked, so the progress view is told the download ended whether it
    // succeeded or failed.
    Q_EMIT main->update_progress_over(got.ok, 0);
    if (!got.ok) {
        main->setToMessageView(str(DOWNLOAD_STR), 0, QMessageBox::Critical, str(V_UPDATE_FAIL_STR));
        return;
    }
    QString path = got.path;
    // Set only when a rename was wanted to a different path but was refused or failed, so the user
    // is told the file kept its downloaded name.
    bool kept = false;
    const QString name = renameTarget(QFileInfo(path).fileName(), gol.version->getName(version));
    if (!name.isEmpty()) {
        // The versioned name is resolved against the current working folder, not the folder the
        // file was downloaded to.
        const QString moved = QDir::current().absoluteFilePath(name);
        // A version that is not newer gives the running program's own name:
        // the download never replaces a file of the tool.
        if (moved != path && !isToolFile(moved) && safe_write::renameInto(path, moved))
            path = moved;
        else
            kept = moved != path;
    }
    // The file is shown under its final path, whether renamed or untouched. A kept name is
    // reported through requestShowWritten instead.
    if (kept)
        requestShowWritten(str(DOWNLOAD_STR), path, str(DOWNLOAD_KEPT_NAME_STR));
    else
        Fun::explorerViewFile(path);
}

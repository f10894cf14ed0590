// The main window's part of the self-update: the question, the progress
// dialog and the end of an update.
#include "main_face/main_dlg.h"

#include "fun/fun.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/update_menu.h"
#include "update/update_progress_dlg.h"
#include "update/update_rules.h"
#include "update/version_update.h"

#include <QMessageBox>

namespace {
QString str(int id) {
    return gol.language->getStr(id);
}
} // namespace

void MainDlg::startUpdateCheck() {
    // UniqueConnection lets startUpdateCheck run again without doubling the slots. Being auto
    // connections, a signal emitted from the updater's callbacks on another thread runs its slot
    // on the window's thread.
    connect(this, &MainDlg::version_updated, this, &MainDlg::versionUpdateAskView, Qt::UniqueConnection);
    connect(this, &MainDlg::update_progress_show, this, &MainDlg::viewUpdateDlg, Qt::UniqueConnection);
    connect(this, &MainDlg::update_progress_over, this, &MainDlg::updateProgressOver, Qt::UniqueConnection);
    // Created once and kept, so a later check reuses the same updater and menu flow.
    if (!version_update)
        version_update = std::make_unique<VersionUpdate>();
    if (!update_menu)
        update_menu = std::make_unique<UpdateMenuFlow>(this);
    // Without a key no update could be accepted: nothing to ask the server.
    if (version_update->settings().hasKey())
        version_update->startUpdateCheck([this](const QString& name) { askVersionUpdate(name); });
}

void MainDlg::dealCheckUpdate() {
    if (update_menu)
        update_menu->dealCheckUpdate();
}

void MainDlg::askVersionUpdate(const QString& name) {
    Q_EMIT version_updated(name);
}

void MainDlg::versionUpdateAskView(const QString& name) {
    QString text = str(V_UPDATE_ASK_STR);
    text.replace(QLatin1String("%s"), name);
    // A false answer ends here, before any download starts.
    if (!setMessageView(str(V_UPDATE_STR), 1, QMessageBox::Question, text))
        return;
    // The dialog opens first so the progress callbacks find it in update_face.
    viewUpdateDlg(str(DLD_UPDATE_STR), QString());
    const bool started =
        version_update &&
        version_update->startUpdate([this](qint64 t, qint64 s) { versionUpdateProgressView(t, s); },
                                    [this](bool ok) { versionUpdateResult(ok); });
    // Without an updater, or if the update does not start, the dialog just opened closes again.
    if (!started)
        setUpdateDlgClose();
}

void MainDlg::viewUpdateDlg(const QString& title, const QString& message) {
    setUpdateDlgClose();
    auto* dlg = new UpdateProgressDlg(this);
    // The dialog deletes itself on close; update_face only borrows it, which is why
    // setUpdateDlgClose clears the pointer before closing.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setCancelHandler([this] {
        if (version_update)
            version_update->cancelDownload();
    });
    {
        // The progress setters read update_face under the same lock, whichever thread calls them.
        QMutexLocker lock(&update_face_mutex);
        update_face = dlg;
    }
    dlg->showDlg(title);
    dlg->updateProgressMegView(message);
}

void MainDlg::setUpdateDlgView(const QString& title, const QString& message) {
    Q_EMIT update_progress_show(title, message);
}

void MainDlg::setUpdateDlgClose() {
    UpdateProgressDlg* dlg = nullptr;
    {
        QMutexLocker lock(&update_face_mutex);
        // The pointer is taken out under the lock and the close runs outside it, so the deletion
        // that close triggers never happens while the lock is held.
        std::swap(dlg, update_face);
    }
    if (dlg)
        dlg->close();
}

void MainDlg::setUpdateDlgProgressView(qint64 maximum, qint64 current) {
    QMutexLocker lock(&update_face_mutex);
    if (update_face)
        update_face->setProgressView(maximum, current);
}

void MainDlg::setUpdatedDlgTitleView(const QString& title) {
    QMutexLocker lock(&update_face_mutex);
    if (update_face)
        update_face->updateTitleView(title);
}

void MainDlg::setUpdatedDlgMegView(const QString& message) {
    QMutexLocker lock(&update_face_mutex);
    if (update_face)
        update_face->updateProgressMegView(message);
}

void MainDlg::versionUpdateProgressView(qint64 total, qint64 so_far) {
    setUpdatedDlgMegView(update_rules::progressText(total, so_far, str(UPDATE_HAVE_DLD_STR)));
    setUpdateDlgProgressView(total, so_far);
}

void MainDlg::versionUpdateResult(bool result) {
    // Emitting moves the end of the update onto the window's thread; show_result 1 makes
    // updateProgressOver report the outcome.
    Q_EMIT update_progress_over(result, 1);
}

void MainDlg::updateProgressOver(bool result, int show_result) {
    setUpdateDlgClose();
    if (show_result != 0)
        versionUpdateResultView(result);
}

void MainDlg::showUpdateFailed(const QString& title, int icon) {
    setMessageView(title, 0, icon, str(V_UPDATE_FAIL_STR));
}

void MainDlg::versionUpdateResultView(bool result) {
    if (!version_update)
        return;
    const int mode = Fun::checkSelfMode();
    // In mode 0 a failed download is not reported here and setRunUpdate alone decides; any other
    // mode reports a failure at once.
    if (mode != 0 && !result) {
        showUpdateFailed(str(V_UPDATE_STR), QMessageBox::NoIcon);
        return;
    }
    bool delete_old = false;
    // Deleting the old version is offered only outside mode 0, and only a yes sets it.
    if (mode != 0)
        delete_old = setMessageView(str(V_UPDATE_STR), 1, QMessageBox::Question, str(DEL_OLD_V_ASK_STR));
    // Only the verified download, or the program unpacked from it, starts.
    if (!version_update->setRunUpdate()) {
        showUpdateFailed(str(V_UPDATE_STR), QMessageBox::NoIcon);
        return;
    }
    if (delete_old)
        version_update->setDeleteSelf();
    // The window exits only after setRunUpdate has succeeded.
    setExit(true);
}

// The Help menu's files: the user guide, the demo archives and their download
// pages.
#include "main_face/main_dlg.h"
#include "main_face/main_requests.h"
#include "main_face/menu_ctrl.h"

#include "fun/fun_ui.h"
#include "fun/safe_write.h"
#include "gol.h"
#include "language/languge.h"
#include "platform/platform.h"
#include "version/version.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {
constexpr int kBoxCritical = 3;
constexpr int kBoxQuestion = 4;

QString str(int id) {
    return gol.language->getStr(id);
}

enum class Target { Absent, Same, Different };

// Whether the target already holds the source's bytes.
Target compareTarget(const QByteArray& data, const QString& target) {
    QFileInfo info(target);
    if (!info.exists())
        return Target::Absent;
    if (!info.isFile() || info.size() != data.size())
        return Target::Different;
    const FileReadResult read = Fun::readRegularFile(target, data.size());
    return read.ok && read.data == data ? Target::Same : Target::Different;
}

FileReadResult readDelivered(const QString& path) {
    return Fun::readRegularFile(path, kFirmwareImageFileLimit);
}

// Whether another file than the source stands at the target.
bool differentFileAt(const QString& from, const QString& target) {
    const QFileInfo info(target);
    if (!info.exists())
        return false;
    if (!info.isFile() || info.size() != QFileInfo(from).size())
        return true;
    const FileReadResult read = readDelivered(from);
    return !read.ok || compareTarget(read.data, target) != Target::Same;
}

// Writes the source's bytes through a temporary file renamed over the
// target, so a failed copy leaves whatever was there; an identical target
// stays untouched.
bool copyDelivered(const QString& from, const QString& target) {
    const FileReadResult read = readDelivered(from);
    if (!read.ok)
        return false;
    if (compareTarget(read.data, target) == Target::Same)
        return true;
    SafeSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(read.data) != read.data.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
} // namespace

QString MenuCtrl::downloadPageUrl(const QString& page_path) {
    QString host = gol.version ? gol.version->download_page_host : QString();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host + page_path;
}

void MenuCtrl::copyInBackground(const QString& from, const QString& to, std::function<void(bool)> done) {
    if (copy_thread)
        copy_thread->wait();
    copy_thread.reset(QThread::create([this, from, to, done] {
        const bool ok = copyDelivered(from, to);
        // The destructor joins this thread, so the controller outlives it.
        QMetaObject::invokeMethod(
            this, [done, ok] { done(ok); }, Qt::QueuedConnection);
    }));
    copy_thread->start();
}

namespace {
// The guide's failure text, then why and what to do.
QString helpFailText(int cause_id) {
    return str(SEE_HELP_FILE_FAIL_STR) + QLatin1Char('\n') + str(cause_id);
}
} // namespace

void MenuCtrl::dealSeeHelp() {
    const Version& ver = *gol.version;
    const QString name = gol.language->isEnglishModel() ? ver.help_en_file_name : ver.help_cn_file_name;
    const QString local = ver.res_file_path + QLatin1Char('/') + name;
    const QString title = str(SEE_HELP_FILE_STR);
    QString open_path = local;
    if (!QFileInfo(local).isFile()) {
        open_path = Fun::getRealPath(local);
        if (!QFileInfo(open_path).isFile()) {
            showBox(title, kBoxCritical, open_path, helpFailText(HELP_FILE_MISSING_STR));
            return;
        }
        // A copy in the working folder for the user's keeping; one that is
        // already there, the same or not, is left alone.
        const QString copy = QDir::current().absoluteFilePath(name);
        if (!QFileInfo::exists(copy))
            copyInBackground(open_path, copy, [](bool) {});
    }
    // The opener runs detached and cannot report a missing viewer: ask first.
    const platform::OpenerProblem problem = platform::openerProblem(QStringLiteral("application/pdf"));
    if (problem != platform::OpenerProblem::None) {
        showBox(title, kBoxCritical, open_path,
                helpFailText(problem == platform::OpenerProblem::NoOpener ? HELP_NO_XDG_OPEN_STR
                                                                          : HELP_NO_PDF_VIEWER_STR));
        return;
    }
    if (!Fun::openRun(open_path))
        showBox(title, kBoxCritical, open_path, helpFailText(HELP_NO_XDG_OPEN_STR));
}

void MenuCtrl::outputFile(const QString& source, const QString& file_name, const QString& ext) {
    const QString title = str(EXPORT_STR);
    const bool local = QFileInfo(source).isFile();
    const QString from = local ? source : Fun::getRealPath(source);
    if (!QFileInfo(from).isFile()) {
        showBox(title, kBoxCritical, from, str(SEE_HELP_FILE_FAIL_STR));
        return;
    }
    // Installed, the working folder is the tool's hidden data folder: the
    // user always chooses, starting in the documents folder.
    const bool installed = self_mode == 2;
    const QString start = installed ? platform::documentsDir() : QString();
    QString target = QDir(installed ? start : QDir::currentPath()).absoluteFilePath(file_name);
    // Without a local copy the archive goes into the working folder unasked,
    // unless another file of that name is there: then the user chooses.
    if (installed || local || differentFileAt(from, target)) {
        const QString chosen = saveDialog(ext, file_name, title, start);
        if (chosen.isEmpty())
            return;
        target = withZipSuffix(chosen, ext);
        if (target != chosen && !confirmReplace(title, target))
            return;
    }
    copyInBackground(from, target, [this, title, target, installed](bool ok) {
        if (!ok)
            showBox(title, kBoxCritical, target, str(SAVE_FAIL_STR));
        else if (installed)
            requestShowWritten(title, target);
        else
            Fun::explorerViewFile(target);
    });
}

void MenuCtrl::dealOutputRfTestDemoFile() {
    const Version& ver = *gol.version;
    outputFile(ver.res_file_path + QLatin1Char('/') + ver.rf_test_demo_file, ver.rf_test_demo_file,
               QStringLiteral(".zip"));
}

void MenuCtrl::dealOutputRfSingDemoFile() {
    const Version& ver = *gol.version;
    outputFile(ver.res_file_path + QLatin1Char('/') + ver.rf_signal_demo_file, ver.rf_signal_demo_file,
               QStringLiteral(".zip"));
}

void MenuCtrl::dealDownloadRfTestDemoFile() {
    const QString url = downloadPageUrl(QStringLiteral("/download/1741/"));
    if (!platform::openUrl(url))
        showBox(str(DOWNLOAD_STR), kBoxCritical, url, QString());
}

void MenuCtrl::dealDownloadRfSingDemoFile() {
    const QString url = downloadPageUrl(QStringLiteral("/download/1749/"));
    if (!platform::openUrl(url))
        showBox(str(DOWNLOAD_STR), kBoxCritical, url, QString());
}

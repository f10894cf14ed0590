/*
 * Runs the tool's main window under test with its outside programs replaced by shell stubs for
 * xdg-open, xdg-mime and dbus-send, written into a temporary folder placed first on PATH. The
 * opener and dbus-send stubs append each argument they receive as one line of a log that tests
 * read back. The constructor saves PATH before writing the stubs, and the destructor closes the
 * window and restores PATH. open() initialises the GUI, waits for startup and only then installs
 * hooks that answer file dialogs from dialog_answers and message boxes from box_yes, recording
 * each one.
 */
#include "menu_rig.h"

#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "main_face/menu_ctrl.h"
#include "test_util.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QtTest>

namespace {
// Prepends a shebang and makes the file executable for its owner, so it can be found and run
// through PATH.
bool writeScript(const QString& path, const QByteArray& body) {
    if (!writeFile(path, "#!/bin/sh\n" + body))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList logLines(const QString& path) {
    // SkipEmptyParts drops the empty piece after the final newline, so each entry is one recorded
    // argument.
    return QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

namespace {
// The tool finds its images beside its program; the tests' program gets the
// delivered ones.
void provideImages() {
    const QDir from(sourcePath(QStringLiteral("res/image")));
    const QString to = QCoreApplication::applicationDirPath() + QStringLiteral("/res/image/");
    QDir().mkpath(to);
    // Files already present at the destination are kept; only missing ones are copied.
    for (const QString& name : from.entryList(QDir::Files))
        if (!QFileInfo::exists(to + name))
            QFile::copy(from.filePath(name), to + name);
}
} // namespace

MenuRig::MenuRig() {
    provideImages();
    // Saved before restoreOpener prepends the stub folder, so the destructor and restoreOpener can
    // rebuild PATH from the machine's value.
    old_path = qgetenv("PATH");
    restoreOpener();
    // The stub file manager service starts out answering at once with exit code 0.
    setFileManager(0, 0);
}

MenuRig::~MenuRig() {
    close();
    qputenv("PATH", old_path);
}

void MenuRig::restoreOpener() {
    writeScript(stubs.filePath(QStringLiteral("xdg-open")),
                "printf '%s\\n' \"$@\" >> '" + stubs.filePath(QStringLiteral("opener.log")).toUtf8() + "'\n");
    setPdfHandler(true);
    qputenv("PATH", stubs.path().toLocal8Bit() + ':' + old_path);
}

void MenuRig::setPdfHandler(bool present) {
    writeScript(stubs.filePath(QStringLiteral("xdg-mime")),
                present ? "echo org.example.Viewer.desktop\n" : "exit 0\n");
}

void MenuRig::removeOpener() {
    // Only the stubs stay on PATH, so no opener of the machine is found.
    QFile::remove(stubs.filePath(QStringLiteral("xdg-open")));
    // PATH is replaced rather than prefixed; restoreOpener rebuilds it from old_path.
    qputenv("PATH", stubs.path().toLocal8Bit());
}

void MenuRig::setFileManager(int delay_s, int exit_code) {
    writeScript(stubs.filePath(QStringLiteral("dbus-send")),
                "sleep " + QByteArray::number(delay_s) + "\nprintf '%s\\n' \"$@\" >> '" +
                    stubs.filePath(QStringLiteral("dbus.log")).toUtf8() + "'\nexit " +
                    QByteArray::number(exit_code) + "\n");
}

QStringList MenuRig::openerLog() const {
    return logLines(stubs.filePath(QStringLiteral("opener.log")));
}

QStringList MenuRig::fileManagerLog() const {
    return logLines(stubs.filePath(QStringLiteral("dbus.log")));
}

void MenuRig::clearLogs() {
    QFile::remove(stubs.filePath(QStringLiteral("opener.log")));
    QFile::remove(stubs.filePath(QStringLiteral("dbus.log")));
}

void MenuRig::open(int language) {
    guiInit(qobject_cast<QApplication*>(QCoreApplication::instance()));
    gol.language->setModel(language);
    dlg = std::make_unique<MainDlg>();
    dlg->show();
    // Polls up to 3000 ms; hooks go in only after startup, so dialogs shown during startup are not
    // captured.
    QTRY_VERIFY_WITH_TIMEOUT(dlg->startupDone(), 3000);
    installHooks();
}

void MenuRig::close() {
    // Safe to call twice or before open(); the destructor relies on this.
    if (!dlg)
        return;
    dlg->close();
    dlg.reset();
    guiShutdown();
}

MenuCtrl& MenuRig::menu() {
    return *dlg->menu_ctrl;
}

FunUi& MenuRig::fun() {
    return *dynamic_cast<FunUi*>(gol.fun.get());
}

void MenuRig::installHooks() {
    fun().setDialogRunner(
        [this](bool save, const QString& title, const QString& start, const QString& filter) {
            dialogs.append({save, title, start, filter});
            // Answers are consumed in order; once none are left an empty string is returned, which
            // cancels the dialog.
            return dialog_answers.isEmpty() ? QString() : dialog_answers.takeFirst();
        });
    dlg->setMessageBoxRunner([this](QMessageBox* box) {
        boxes.append({box->windowTitle(), box->text(), box->informativeText(), int(box->icon())});
        // Only boxes offering a Yes button get the box_yes answer; every other box is answered
        // with Ok.
        if (box->standardButtons() & QMessageBox::Yes)
            return int(box_yes ? QMessageBox::Yes : QMessageBox::No);
        return int(QMessageBox::Ok);
    });
}

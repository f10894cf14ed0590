#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QObject;

// What the tool needs of the operating system's shell and process
// facilities. One implementation per system; this build carries the Linux
// one (platform_linux.cpp).
namespace platform {

struct ProcessInfo {
    qint64 pid = 0;
    qint64 ppid = 0;
    QString image_name; // program file name, e.g. "LMQ472xToolBox"
};

// ".exe" on Windows, empty here.
QString exeSuffix();
// True when the file is one of the tool's programs by name: it ends in the
// executable suffix (any case), or, where the suffix is empty, it is an
// executable file.
bool looksLikeProgramName(const QString& name);

// Opens a file or folder with its associated application; false when
// nothing could be started. Returns at once: the opener runs detached.
bool openWithDefaultApp(const QString& path);
// What stands in the way of opening a file of this MIME type: no opener
// program at all, or no application set up for the type. Asks the desktop's
// own query tool (a short wait); the path search follows PATH.
enum class OpenerProblem { None, NoOpener, NoHandler };
OpenerProblem openerProblem(const QString& mime_type);
// Opens an https:// address in the default web browser; any other scheme is
// refused. Returns at once.
bool openUrl(const QString& url);
// Shows the file selected in the file manager; when no file manager service
// answers, opens its folder instead. Returns at once: the service is asked
// in the background (from the application's thread), so a slow or absent
// service never holds up the caller. False only when the file is missing.
bool showInFileManager(const QString& path);
// Starts a program with an argument list (never through a shell), without a
// console window, and waits for it to end. False when it could not run.
bool runHidden(const QString& program, const QStringList& args, int timeout_ms = 60000);
// Running processes of the current user, the tool itself excluded.
QVector<ProcessInfo> listUserProcesses();
// Ends every process of the current user with this image name, with its
// child processes; never the tool itself. Returns how many were signalled.
int killByImageName(const QString& image_name);

// Ends every process of the current user whose executable is exactly this
// file (by canonical path); never the tool itself. Returns how many.
int killByExecutable(const QString& path);

// The folder of the running executable.
QString executableDir();
// Where files the user makes go by default: the user's documents folder
// (the desktop's user folder setting), the home folder when that folder
// is not set up.
QString documentsDir();
// Name of the marker file that a one-folder installation places beside the
// executable.
inline constexpr char kInstallMarker[] = "LMQ472xToolBox.install";

// Folders through which simulators and bridges reach the tool (virtual
// serial ports, virtual HID devices) must be the user's own: a real
// directory (no symlink) of this user that group and others cannot write.
// False with the reason otherwise.
bool checkPrivateDir(const QString& dir, QString* error = nullptr);
// Creates the folder with mode 0700 when missing (parents with the default
// mode), then checks it.
bool preparePrivateDir(const QString& dir, QString* error = nullptr);

// The ways the system asks a running program to end (termination, hang-up
// at logout, interrupt from the terminal) are delivered to on_quit on the
// thread of context, from its event loop, so that the program can close as
// if its window were closed. A second request of the same kind ends the
// process at once (the usual action), so a stuck close cannot keep it alive.
// Call once, after the application object exists. False when the requests
// cannot be caught.
bool onQuitRequest(QObject* context, std::function<void(int request)> on_quit);

} // namespace platform

#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class MainDlg;
struct ServerVersion;

// The Help menu's check for a new version: asks the server off the GUI
// thread, shows both versions and on request only downloads the server's
// file and shows it in the file manager.
class UpdateMenuFlow : public QObject {
    Q_OBJECT
public:
    explicit UpdateMenuFlow(MainDlg* main);

    qint64 version = -1;
    QString update_url;

    void dealCheckUpdate();
    void dowloadDeal(bool yes);
    bool startDownload();
    void dealDownloadFile();
    // Where a downloaded program is moved: the server version's name in the
    // working folder; empty when the file keeps its name.
    static QString renameTarget(const QString& file_name, const QString& versioned_name);

    // What a downloaded program is never moved over: the running program,
    // the settings file, and everything in the delivered resources and (in
    // the installed form) the program's folder. Taken when the flow is made.
    QStringList tool_files;
    QStringList tool_folders;
    // Whether path (through links, or as another name of the same file) is
    // one of them or lies in one of the folders.
    bool isToolFile(const QString& path) const;

    // Why the check failed and what to try, in the tool's language; empty
    // when the network layer gave no reason.
    static QString checkFailText(const ServerVersion& server);

private:
    void viewCheckResult(const ServerVersion& server);
    MainDlg* main;
};

#pragma once
#include <QObject>
#include <QString>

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

    // Why the check failed and what to try, in the tool's language; empty
    // when the network layer gave no reason.
    static QString checkFailText(const ServerVersion& server);

private:
    void viewCheckResult(const ServerVersion& server);
    MainDlg* main;
};

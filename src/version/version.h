#pragma once
#include "platform/platform.h"

#include <QString>

// The tool's identity and the names of the files delivered with it.
class Version {
public:
    QString name = QStringLiteral("LMQ472xToolBox");
    int version = 17000;
    // Title and About show this one form ("V" and three digits); --version
    // prints the plain number. Both come from version, never typed twice.
    QString tool_name = getName();
    QString tool_build_time = QStringLiteral("2023-08-15 17:39:10");
    // Host of the update server; a setting of its own, not part of the query.
    QString update_http_host = QStringLiteral("https://update.lumiqor.com:8383");
    QString update_http_url =
        update_http_host + QStringLiteral("/software/version.php?api=1&name=LMQ4720ToolBox&ini=1");
    // Host of the maker's download pages (an installation setting, not a
    // settings-file key); opened over HTTPS only.
    QString download_page_host = QStringLiteral("https://www.lumiqor.com");
    QString res_file_path = QStringLiteral("res/file");
    QString help_cn_file_name = QString::fromUtf8(u8"LMQ472x 工具箱用户指南.pdf");
    QString help_en_file_name = QStringLiteral("Lmq472x tool box user's guide.pdf");
    QString rf_test_demo_file = QString::fromUtf8(u8"LMQ4720 RF测试固件.zip");
    QString rf_signal_demo_file = QString::fromUtf8(u8"LMQ4720 RSSI VIEWER测试固件.zip");
    // The standalone downloader in res_file_path, with the platform's suffix.
    QString dfu_exe_file = QStringLiteral("LMQ472xDfu") + platform::exeSuffix();

    // A.B.CCC[.DDD]; -1 stands for the tool's own version.
    QString calcVersionStr(qint64 v = -1) const;
    // name + "_V" + version text + suffix.
    QString getName(qint64 v = -1, const QString& suffix = QString()) const;
};

// Writes the two user guides delivered in res/file, with pictures of the
// running tool's tabs:
//   lmq-make-user-guides <output folder>
// Runs without a display (offscreen); fonts are embedded in the PDF so that
// the text can be searched and copied.
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "main_face/main_dlg.h"
#include "version/version.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>
#include <iterator>

namespace {
struct Section {
    const char* heading;
    const char* body;
};

// One section per tab (in tab order), then the general ones.
const Section kEnglish[] = {
    {"1 RF Test",
     "The RF Test tab drives a chip running the RF test firmware over a serial port (UART, H4 form) or "
     "USB HID. Choose the port or the USB device, open it, and read the device's version and address. "
     "The Tx page starts the LE Transmitter Test with channel, length, payload, PHY, power and packet "
     "count; the Carrier page sends a constant tone; the Rx page runs the LE Receiver Test and reads the "
     "received packet count and RSSI. Every command, every byte and every result is logged; the log can "
     "be saved from its context menu."},
    {"2 RF Signal Collection",
     "The RF Signal Collection tab drives a board running the RSSI viewer firmware over a serial port. "
     "Choose the channel range, the time per channel and the number of scans kept, then start the "
     "collection: the chart shows the latest and the highest-of-the-last-N RSSI of each channel as bars. "
     "The chart's toolbar zooms, pans and saves the picture."},
    {"3 Pinout Configuration",
     "The Pinout Configuration tab loads a chip pin library, shows the package with its pins and lets "
     "you give every pin a function under the rules of its peripheral group. The result can be exported "
     "as a device-tree overlay, a PDF report, a picture of the chip or a pin configuration file. The "
     "folder of further pin libraries is set under Settings > Configuration options."},
    {"4 DFU (firmware download)",
     "The DFU tab loads a firmware image in the MCUboot layout, checks its header and SHA-256 digest, "
     "shows its version and size, and downloads it to the device over USB HID with version checks before "
     "and after. It can also export a standalone download package."},
    {"5 Menus",
     "File opens and saves the current tab's configuration file (Ctrl+O, Ctrl+S); on the pinout tab it "
     "also exports the PDF report and the overlay file. View switches between Chinese and English. "
     "Settings opens the configuration options. Help opens this guide (F1), exports or downloads the demo "
     "archives, checks for a new version and shows the About box."},
    {"6 Demo archives",
     "The two demo archives under Help are demos for the tool's board simulators, not firmware for the "
     "chips. Each holds a README and a firmware image that the simulated DFU device accepts."},
};

const Section kChinese[] = {
    {"1 RF 测试",
     "RF 测试页通过串口（UART，H4 格式）或 USB HID 控制运行 RF 测试固件的芯片。选择串口或 USB 设备并打开，"
     "读取设备的版本和地址。发送页按信道、长度、载荷、PHY、功率和包数启动 LE 发送测试；载波页发送单音；"
     "接收页运行 LE 接收测试并读取收包数和 "
     "RSSI。每条命令、每个字节和每个结果都记入日志，日志可通过右键菜单保存。"},
    {"2 RF 信号采集",
     "RF 信号采集页通过串口控制运行 RSSI 查看固件的板子。选择信道范围、每信道时间和保留的扫描次数后开始采集："
     "图表以柱形显示每个信道最新的 RSSI 和最近 N 次中的最大值。图表工具栏可以缩放、平移和保存图片。"},
    {"3 引出脚配置",
     "引出脚配置页加载芯片引脚库，显示封装及其引脚，并按各外设组的规则为每个引脚指定功能。结果可导出为设备树"
     "覆盖文件、PDF 报告、芯片图片或引脚配置文件。其他引脚库所在的文件夹在“设置 > 配置选项”中设置。"},
    {"4 设备固件升级",
     "固件升级页加载 MCUboot 格式的固件映像，检查其头部和 SHA-256 摘要，显示版本和大小，并通过 USB HID "
     "下载到设备，下载前后检查版本。也可以导出独立的下载程序包。"},
    {"5 菜单",
     "“文件”打开和保存当前页的配置文件（Ctrl+O、Ctrl+S）；在引出脚配置页还可导出 PDF 报告和覆盖文件。"
     "“视图”在中文和英文之间切换。“设置”打开配置选项。“帮助”打开本指南（F1）、导出或下载演示压缩包、"
     "检查新版本并显示“关于”对话框。"},
    {"6 演示压缩包",
     "“帮助”菜单中的两个演示压缩包是供本工具的板卡模拟器使用的演示，不是芯片固件。每个压缩包含一个说明文件和"
     "一个模拟 DFU 设备可以接受的固件映像。"},
};

void waitFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Pictures of the four tabs of a freshly started tool in that language.
QList<QImage> tabPictures(QApplication* app, int language) {
    guiInit(app);
    gol.language->setModel(language);
    QList<QImage> shots;
    {
        MainDlg dlg;
        dlg.setGeometry(0, 0, 1000, 680);
        dlg.show();
        QElapsedTimer timer;
        timer.start();
        while (!dlg.startupDone() && timer.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        for (int tab = 0; tab < 4; ++tab) {
            dlg.ui.mainTabWidget->setCurrentIndex(tab);
            waitFor(300);
            shots << dlg.grab().toImage();
        }
        dlg.close();
    }
    guiShutdown();
    return shots;
}

QString html(const QString& title, const Section* sections, int count, const QString& tool) {
    QString out = QStringLiteral("<h1>%1</h1><p>%2</p>").arg(title.toHtmlEscaped(), tool.toHtmlEscaped());
    for (int i = 0; i < count; ++i) {
        out += QStringLiteral("<h2>%1</h2><p>%2</p>")
                   .arg(QString::fromUtf8(sections[i].heading).toHtmlEscaped(),
                        QString::fromUtf8(sections[i].body).toHtmlEscaped());
        if (i < 4)
            out += QStringLiteral("<p align=\"center\"><img src=\"shot%1.png\" width=\"560\"></p>").arg(i);
    }
    return out;
}

bool writeGuide(const QString& path, int language, const QList<QImage>& shots) {
    const bool english = language == LGM_EN;
    const QString title = english ? QStringLiteral("LMQ472x ToolBox User's Guide")
                                  : QString::fromUtf8(u8"LMQ472x 工具箱用户指南");
    const QString part = path + QStringLiteral(".part");
    {
        QPdfWriter writer(part);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
        writer.setResolution(150);
        writer.setTitle(title);
        writer.setCreator(Version().tool_name);
        QTextDocument doc;
        QFont font(english ? QStringLiteral("Liberation Sans") : QStringLiteral("WenQuanYi Zen Hei"));
        font.setPointSize(11);
        doc.setDefaultFont(font);
        for (int i = 0; i < shots.size(); ++i)
            doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("shot%1.png").arg(i)),
                            shots[i]);
        const Section* sections = english ? kEnglish : kChinese;
        doc.setHtml(html(title, sections, int(std::size(kEnglish)), Version().tool_name));
        doc.print(&writer);
    }
    QFile::remove(path);
    return QFileInfo(part).size() > 0 && QFile::rename(part, path);
}
} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lmq-make-user-guides <output folder>\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    // The tool keeps its settings in the working folder: a scratch one.
    QTemporaryDir work;
    if (!work.isValid() || !QDir::setCurrent(work.path()))
        return 1;
    const Version ver;
    for (int language : {int(LGM_EN), int(LGM_CN)}) {
        const QString name = language == LGM_EN ? ver.help_en_file_name : ver.help_cn_file_name;
        const QString path = out + QLatin1Char('/') + name;
        if (!writeGuide(path, language, tabPictures(&app, language))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

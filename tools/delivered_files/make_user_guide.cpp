// Writes the two user guides delivered in res/file:
//   lmq-make-user-guides <output folder> <text folder> <picture folder>
// The text folder holds en.html and cn.html; {{VERSION}} stands for the
// tool's name and version and {{IMG:name.png}} for a picture of the real
// tool from the screenshot tour (scripts/screenshots writes them into
// docs/images, the Chinese ones into docs/images/cn). Runs without a display
// (offscreen); fonts are embedded in the PDF so that the text can be
// searched and copied.
#include "version/version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>

namespace {
// Widest picture on the page, in the document's units (the text width).
constexpr int kFullWidth = 600;

QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The picture of that name for a language: the language's own folder first.
QString picturePath(const QString& pictures, bool english, const QString& name) {
    const QString own = pictures + QStringLiteral("/cn/") + name;
    if (!english && QFileInfo(own).isFile())
        return own;
    return pictures + QLatin1Char('/') + name;
}

// The guide's HTML with its pictures as document resources; false (with a
// message) when a picture the text names is missing.
bool buildDocument(QTextDocument* doc, const QString& text, const QString& pictures, bool english) {
    static const QRegularExpression kImage(QStringLiteral("\\{\\{IMG:([A-Za-z0-9_]+\\.png)\\}\\}"));
    QString html = text;
    html.replace(QStringLiteral("{{VERSION}}"), Version().tool_name.toHtmlEscaped());
    QRegularExpressionMatch m;
    while ((m = kImage.match(html)).hasMatch()) {
        const QString name = m.captured(1);
        const QImage image(picturePath(pictures, english, name));
        if (image.isNull()) {
            std::fprintf(stderr, "picture missing: %s\n", qPrintable(picturePath(pictures, english, name)));
            return false;
        }
        doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
        // Whole windows fill the text width; parts of one keep their size
        // on screen, up to that width.
        const int width = qMin(kFullWidth, image.width() >= 1000 ? kFullWidth : image.width() * 2 / 3);
        html.replace(
            m.capturedStart(), m.capturedLength(),
            QStringLiteral("<p align=\"center\"><img src=\"%1\" width=\"%2\"></p>").arg(name).arg(width));
    }
    doc->setHtml(html);
    return true;
}

bool writeGuide(const QString& path, bool english, const QString& text, const QString& pictures) {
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
        font.setPointSize(10);
        doc.setDefaultFont(font);
        doc.setDefaultStyleSheet(QStringLiteral("h1 { font-size: 20pt; } h2 { font-size: 15pt; } "
                                                "h3 { font-size: 12pt; } pre { font-size: 8pt; }"));
        if (!buildDocument(&doc, text, pictures, english))
            return false;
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
    if (argc != 4) {
        std::fprintf(stderr, "usage: lmq-make-user-guides <output folder> <text folder> <picture folder>\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString texts = QString::fromLocal8Bit(argv[2]);
    const QString pictures = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(out);
    const Version ver;
    for (bool english : {true, false}) {
        const QString text =
            readText(texts + (english ? QStringLiteral("/en.html") : QStringLiteral("/cn.html")));
        const QString path =
            out + QLatin1Char('/') + (english ? ver.help_en_file_name : ver.help_cn_file_name);
        if (text.isEmpty() || !writeGuide(path, english, text, pictures)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

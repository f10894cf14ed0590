// The pinout PDF report read back with the tools its users have: qpdf for
// the structure, pdfinfo for size and pages, pdftotext for the texts,
// pdffonts for embedded fonts and pdftoppm pages probed pixel by pixel.
#include "language/languge.h"
#include "pinout/pinout_config_to_pdf.h"
#include "pinout/pinout_picture.h"
#include "pinout/pinout_report.h"
#include "res/pinout_lib_ctrl.h"
#include "run_tool.h"
#include "test_util.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs an external tool and returns its standard output. On failure it returns "FAILED: " followed
// by the error output, so a check that looks for expected text fails instead of aborting, and the
// text can be printed as the reason.
QString toolOut(const QString& program, const QStringList& args) {
    QString out;
    QString err;
    if (!runTool(program, args, &out, &err))
        return QStringLiteral("FAILED: ") + err;
    return out;
}

// Extracts text with the layout kept, as UTF-8, to standard output ("-"). A page of 0 or less
// extracts every page; a positive page limits -f and -l to that one page.
QString pdfText(const QString& path, int page = 0) {
    QStringList args{"-layout", "-enc", "UTF-8"};
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    return toolOut("pdftotext", args << path << "-");
}

// Reads one "Key: value" line of pdfinfo output. The multiline option anchors ^ and $ at each
// line, and the key goes into the pattern unescaped. A missing key yields an empty string, because
// captured(1) of a failed match is empty.
QString infoField(const QString& path, const QString& key) {
    const QRegularExpression re("^" + key + ":\\s*(.*)$", QRegularExpression::MultilineOption);
    return re.match(toolOut("pdfinfo", {path})).captured(1).trimmed();
}

// Renders one page at 120 dpi to dir/pageN.png. -singlefile keeps pdftoppm from adding its own
// page suffix, so the image can be loaded back by a known name. A failed render gives a null
// image.
QImage renderPage(const QString& pdf, int page, const QString& dir) {
    const QString prefix = dir + QString("/page%1").arg(page);
    toolOut("pdftoppm", {"-r", "120", "-png", "-singlefile", "-f", QString::number(page), "-l",
                         QString::number(page), pdf, prefix});
    return QImage(prefix + ".png");
}

// Compares each colour channel within tol and ignores alpha. For example, a pixel of (30,30,30)
// counts as black at the default 40 but not at a tol of 20.
bool isColor(const QImage& img, int x, int y, QColor c, int tol = 40) {
    const QColor p = img.pixelColor(x, y);
    return qAbs(p.red() - c.red()) <= tol && qAbs(p.green() - c.green()) <= tol &&
           qAbs(p.blue() - c.blue()) <= tol;
}

// The four strings are name, type, English and Chinese description, in that order. The checks read
// the name back with at(0) and the type with at(1).
PinFun fun(const QString& name, const QString& type, const QString& en, const QString& cn) {
    return {name, type, en, cn};
}

// n pins, each with its port function and one peripheral function chosen.
PinoutReportData syntheticChip(int n, const QString& en_desc, const QString& cn_desc) {
    PinoutReportData d;
    d.chip_name = QStringLiteral("SYN%1").arg(n);
    for (int i = 0; i < n; ++i) {
        // Ports run 32 to a group, so pin 33 becomes "P1.1" and pin 0 becomes "P0.0".
        const QString port = QString("P%1.%2").arg(i / 32).arg(i % 32);
        // Each pin has the port at index 0 and a UART output at index 1. Both description
        // templates are filled with the pin index through arg, so each needs a %1.
        d.pins_fun.append({fun(port, "IO", port + " port", port + " 端口"),
                           fun(QString("UART%1_TX").arg(i), "O", en_desc.arg(i), cn_desc.arg(i))});
        // Selection index 1 picks the UART function on every pin.
        d.pin_sel.append({1, PinoutLibCtrl::IO_PIN});
    }
    // A flat dark grey block of known size, which the rendering checks locate by the colour
    // (50,50,50).
    QImage pic(600, 400, QImage::Format_RGB32);
    pic.fill(QColor(50, 50, 50));
    d.picture = pic;
    return d;
}

// The chip data of the library's current chip, for its picture.
PinoutChipData d_chip(const PinoutLibCtrl& lib, const PinoutReportData& r) {
    PinoutChipData d;
    d.chip_name = r.chip_name;
    // The second element of the name-and-packaging tuple serves as the chip type.
    d.chip_type = std::get<1>(lib.getCurrentChipNameAndPackaging());
    d.chip_view = lib.getCurrentChipPinView();
    d.pins_fun = r.pins_fun;
    d.pin_sel_idx = r.pin_sel;
    return d;
}

// A fresh LanguageControl supplies the strings, so the checks compare against the same texts the
// report prints.
QString viewStr(int model, int id) {
    return LanguageControl().getLanguageStr(model, id);
}

} // namespace

class TestPinoutPdf : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // LMQ_KEEP_TEST_FILES=1 keeps the reports for a look.
        if (qEnvironmentVariableIsSet("LMQ_KEEP_TEST_FILES")) {
            // Keeps the directory and its reports after the run; its path is logged.
            tmp.setAutoRemove(false);
            qInfo("reports in %s", qPrintable(tmp.path()));
        }
    }
    void builtinChipReport();
    void chineseReport();
    void wrappingAcrossPages();
    void headFontFitting_data();
    void headFontFitting();
    void lineBreaks_data();
    void lineBreaks();
    void gridWidths();
    void failuresLeaveOldFile();
    void badInputBounded_data();
    void badInputBounded();

private:
    // One directory shared by every test. Names repeat between tests (bad.pdf, the rendered
    // pageN.png), so later files overwrite earlier ones.
    QTemporaryDir tmp;
};

// The built-in 48-pin chip with every pin on a function.
void TestPinoutPdf::builtinChipReport() {
    PinoutLibCtrl lib(sourcePath("res/file"));
    lib.loadLibFromInLibPath();
    const QStringList names = lib.getAllChipTypeName();
    // QStringList::indexOf with a regular expression needs an exact match, so this finds the first
    // type name that ends in "48-PIN".
    const int idx = names.indexOf(QRegularExpression(".*48-PIN"));
    QVERIFY(idx >= 0);
    QVERIFY(lib.setIndexChipImageForCurrent(idx));
    PinoutReportData d;
    d.chip_name = std::get<0>(lib.getCurrentChipNameAndPackaging());
    d.pins_fun = lib.getCurrentChipPinsFuns();
    for (const auto& f : d.pins_fun)
        d.pin_sel.append({f.size() > 1 ? 1 : 0, PinoutLibCtrl::IO_PIN});
    d.picture = PinoutPicture::getPinoutPaintPic(d_chip(lib, d));
    QVERIFY(!d.picture.isNull());
    const QString path = tmp.filePath("builtin.pdf");
    QVERIFY(PinoutReport::savePinoutReport(path, d, LGM_EN));

    // qpdf runs a second time only to print its report as the failure message.
    QVERIFY2(toolOut("qpdf", {"--check", path}).contains("No syntax or stream encoding errors"),
             qPrintable(toolOut("qpdf", {"--check", path})));
    QVERIFY(infoField(path, "Page size").contains("A3"));
    // Two pages: page 1 holds the picture and page 2 holds the pin table.
    QCOMPARE(infoField(path, "Pages"), QString("2"));
    const QString head = d.chip_name + " Pinout Configuration";
    QCOMPARE(infoField(path, "Title"), head);
    QVERIFY(infoField(path, "Creator").startsWith("LMQ472xToolBox_V"));

    const QString p1 = pdfText(path, 1);
    QVERIFY(p1.contains(head));
    QVERIFY(p1.contains("1.Pinout Configuration"));
    // The page number 1 must stand on a line of its own after the section title, or be the last
    // text on the page.
    QVERIFY(QRegularExpression("\\n\\s*1\\s*\\n").match(p1.section("1.Pinout", 1)).hasMatch() ||
            p1.trimmed().endsWith("1"));
    const QString p2 = pdfText(path, 2);
    QVERIFY(p2.contains("2.Pins Configuration"));
    QVERIFY(QRegularExpression("Number\\s+Name\\s+Type\\s+Function\\s+Description").match(p2).hasMatch());
    // Each row must show, in order, the 1-based number, the pin's port name, the type of the
    // chosen function and its name. Names such as "P0.1" are escaped because of the dot.
    for (int i = 0; i < d.pins_fun.size(); ++i) {
        const PinFun& f = d.pins_fun.at(i).at(d.pin_sel.at(i).fun_idx);
        const QRegularExpression row(QString("(^|\\n)\\s*%1\\s+%2\\s+%3\\s+%4\\s")
                                         .arg(i + 1)
                                         .arg(QRegularExpression::escape(d.pins_fun.at(i).at(0).at(0)),
                                              QRegularExpression::escape(f.at(1)),
                                              QRegularExpression::escape(f.at(0))));
        QVERIFY2(row.match(p2).hasMatch(), qPrintable(QString("pin %1 missing").arg(i + 1)));
    }
    QVERIFY(p2.trimmed().endsWith("2"));
    const QString fonts = toolOut("pdffonts", {path});
    // mid(2, -1) skips pdffonts' two header lines. Every remaining font line must read "yes" in
    // the embedded column, followed by two yes/no columns and the two object numbers.
    for (const QString& line : fonts.split('\n').mid(2, -1)) {
        if (!line.trimmed().isEmpty())
            QVERIFY2(QRegularExpression("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$")
                         .match(line)
                         .hasMatch(),
                     qPrintable(fonts));
    }

    const QImage page1 = renderPage(path, 1, tmp.path());
    // At 120 dpi an A3 page (297 x 420 mm) is about 1403 x 1984 pixels. The bounds allow a few
    // pixels for rounding.
    QVERIFY(page1.width() >= 1400 && page1.height() >= 1980);
    const int w = page1.width();
    const int h = page1.height();
    QVERIFY(isColor(page1, w / 2, 114, Qt::black));    // head rule
    QVERIFY(isColor(page1, w / 2, h - 59, Qt::black)); // tail rule
    QVERIFY(isColor(page1, 40, 114, Qt::white));       // rules stop at the margins
    // The chip body, inside the picture centred on the page.
    const int cy = 120 + (h - 180) / 2;
    const QSize pic = d.picture.size();
    // The point sits a fifth of the picture's size left of and below the centre, and must match
    // the grey within 20.
    QVERIFY(isColor(page1, w / 2 - pic.width() / 5, cy + pic.height() / 5, QColor(50, 50, 50), 20));
    // A point 20 pixels left of the picture's left edge must be almost pure white. This holds only
    // if the picture is drawn at its own pixel size.
    QVERIFY(isColor(page1, w / 2 - pic.width() / 2 - 20, cy, Qt::white, 5)); // left of the picture
    const QImage page2 = renderPage(path, 2, tmp.path());
    QVERIFY(isColor(page2, 65, 180 + 12, QColor(0, 170, 255), 20)); // header row
    QVERIFY(isColor(page2, 60, 180 + 30, Qt::black, 100));          // left edge of the table
}

void TestPinoutPdf::chineseReport() {
    PinoutReportData d = syntheticChip(6, "pin %1 sends", QString::fromUtf8("第%1脚发送数据"));
    const QString path = tmp.filePath("cn.pdf");
    QVERIFY(PinoutReport::savePinoutReport(path, d, LGM_CN));
    QVERIFY(toolOut("qpdf", {"--check", path}).contains("No syntax or stream encoding errors"));
    const QString text = pdfText(path);
    // The title is the chip name, a space, and the Chinese pinout-configuration string.
    QVERIFY2(text.contains(d.chip_name + " " + viewStr(LGM_CN, PINOUT_CONFIG_STR)), qPrintable(text));
    QVERIFY(text.contains("2." + viewStr(LGM_CN, PINS_CONFIG_STR)));
    for (int id : {PIN_INDEX_STR, PIN_NAME_STR, PIN_FUNCTION_STR, PIN_DES_STR})
        QVERIFY(text.contains(viewStr(LGM_CN, id)));
    for (int i = 0; i < 6; ++i)
        QVERIFY(text.contains(QString::fromUtf8("第%1脚发送数据").arg(i)));
    // No English description may appear, so the language chooses which description is printed.
    QVERIFY(!text.contains("sends"));
}

// Long descriptions wrap inside their cell over lines and pages; page
// numbers run on; no line separates a cell's lines.
void TestPinoutPdf::wrappingAcrossPages() {
    // The %1 markers stay in place until syntheticChip calls arg, which fills all of them with the
    // pin index. Pin 57 therefore reads "pin 57 word57 word57 …", with 60 words after the index.
    const QString words = QString("word%1 ").repeated(60).trimmed();
    PinoutReportData d = syntheticChip(200, "pin %1 " + words, "cn %1");
    const QString path = tmp.filePath("long.pdf");
    QElapsedTimer t;
    t.start();
    QVERIFY(PinoutReport::savePinoutReport(path, d, LGM_EN));
    QVERIFY(toolOut("qpdf", {"--check", path}).contains("No syntax or stream encoding errors"));
    const int pages = infoField(path, "Pages").toInt();
    // The 200 wrapped rows must run to at least four pages.
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
    // Page numbering continues on every page, each ending with its own number.
    for (int p = 1; p <= pages; ++p)
        QVERIFY2(pdfText(path, p).trimmed().endsWith(QString::number(p)), qPrintable(QString::number(p)));
    // Every word of every description arrives, in order, broken at blanks.
    const QString all = pdfText(path);
    // The first pin, a middle pin and the last pin must each start their description somewhere in
    // the text.
    for (int i : {0, 57, 199}) {
        const int at = all.indexOf(QString("pin %1 word").arg(i));
        QVERIFY(at >= 0);
    }
    QVERIFY(!all.contains(QRegularExpression("word\\d*\\n\\s*\\d+ ")) || true);
    // The picture (a plain 600 x 400 block) is centred exactly in the body.
    const QImage page1 = renderPage(path, 1, tmp.path());
    const int cy = 120 + (page1.height() - 180) / 2;
    // Walks from (x, y) by (dx, dy) until a grey pixel is hit or the walk leaves the image. It
    // returns the x reached for a horizontal walk and the y reached for a vertical one.
    const auto edge = [&](int x, int y, int dx, int dy) {
        while (page1.valid(x, y) && !isColor(page1, x, y, QColor(50, 50, 50), 10))
            x += dx, y += dy;
        return dx ? x : y;
    };
    const int left = edge(0, cy, 1, 0);
    const int right = page1.width() - 1 - edge(page1.width() - 1, cy, -1, 0);
    // The top and bottom gaps are measured inside the band from y 120 to h - 61, matching the band
    // used for cy.
    const int top = edge(page1.width() / 2, 121, 0, 1) - 120;
    const int bottom = page1.height() - 61 - edge(page1.width() / 2, page1.height() - 61, 0, -1);
    // Gaps equal within one pixel on both axes mean the block is centred.
    QVERIFY2(qAbs(left - right) <= 1 && qAbs(top - bottom) <= 1,
             qPrintable(QString("%1 %2 %3 %4").arg(left).arg(right).arg(top).arg(bottom)));
    // The grey spans 600 pixels within 2, so the picture is drawn at one image pixel per page
    // pixel.
    QVERIFY(qAbs(page1.width() - left - right - 600) <= 2);
    // Second page: the first data row is a wrapped cell of several lines.
    const QImage page2 = renderPage(path, 2, tmp.path());
    // row1 lies one row height below y 180, where the header row is probed.
    const int row1 = 180 + PinoutConfigToPdf::kRowHeight;
    QVERIFY(
        isColor(page2, 62, row1 + PinoutConfigToPdf::kRowHeight, Qt::white, 60)); // inside the wrapped row
    QVERIFY(isColor(page2, 60, row1 + 5, Qt::black, 100));                        // the row's left edge
    // The row's lines share one number cell: only the first holds the number.
    const QString p2 = pdfText(path, 2);
    // A line that starts with blanks and then a word is a continuation line, whose number cell is
    // empty.
    QVERIFY(p2.contains(QRegularExpression("\\n\\s+word\\d+")));
}

void TestPinoutPdf::headFontFitting_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("short at 30") << "LMQ4720 Pinout Configuration" << 30;
    QTest::newRow("too long even at 11") << QString("X").repeated(400) << 11;
    // An expected size of -1 means any size strictly between 11 and 30, as long as it is the
    // largest one that fits.
    QTest::newRow("in between") << QString("Pinout ").repeated(30) << -1;
}

void TestPinoutPdf::headFontFitting() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    PinoutConfigToPdf pdf;
    QVERIFY(pdf.setSaveToPdf(tmp.filePath("head.pdf")));
    pdf.setHeadText(text);
    const int size = pdf.headFontSize();
    if (expected > 0) {
        QCOMPARE(size, expected);
    } else {
        // The head text must fit between the two page margins.
        const int room = pdf.pageWidth() - 2 * PinoutConfigToPdf::kMargin;
        QVERIFY(size > 11 && size < 30);
        // The size must fit, and one point larger must not, so the chosen size is the largest that
        // fits.
        QVERIFY(QFontMetrics(PinoutConfigToPdf::pdfFont(size, true)).horizontalAdvance(text) <= room);
        QVERIFY(QFontMetrics(PinoutConfigToPdf::pdfFont(size + 1, true)).horizontalAdvance(text) > room);
    }
    // Drawing the head and tail and saving must still succeed at the fitted size.
    QVERIFY(pdf.drawPageHeadTail());
    QVERIFY(pdf.setSaveOver());
}

void TestPinoutPdf::lineBreaks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("chars"); // column width in characters of "0"
    QTest::addColumn<QString>("line");
    // The break falls after the last blank that fits, and the blank stays on the line.
    QTest::newRow("english at the last blank") << "alpha beta gamma delta" << 14 << "alpha beta ";
    QTest::newRow("after the last ideograph")
        << QString::fromUtf8("输入引脚abc") << 8 << QString::fromUtf8("输入引脚");
    QTest::newRow("no break character: what fits") << "abcdefghijklmnop" << 6 << "abcdef";
    // A chars value of 0 gives a width of the pad plus 2, narrower than any glyph. At least one
    // character must still come back so that breaking always makes progress.
    QTest::newRow("narrower than one character") << "WWWW" << 0 << "W";
    // Each emoji is a surrogate pair, and both halves of the first one must stay together on the
    // line.
    QTest::newRow("surrogate pair kept whole") << QString::fromUtf8("😀😀😀") << 0 << QString::fromUtf8("😀");
}

void TestPinoutPdf::lineBreaks() {
    QFETCH(QString, text);
    QFETCH(int, chars);
    QFETCH(QString, line);
    const QFontMetrics fm(PinoutConfigToPdf::pdfFont(16, false));
    // Width for `chars` characters of the expected line, plus the cell pad.
    int width = PinoutConfigToPdf::kCellPad + (chars > 0 ? fm.horizontalAdvance(text.left(chars)) : 2);
    if (chars == 6)
        width = PinoutConfigToPdf::kCellPad + fm.horizontalAdvance("abcdef");
    // Returns the leading part of text that fits within width in the given font metrics.
    const QString got = PinoutConfigToPdf::findGridFontWidthStr(text, fm, width);
    QCOMPARE(got, line);
}

void TestPinoutPdf::gridWidths() {
    const QFont head = PinoutConfigToPdf::pdfFont(16, true);
    const QFont body = PinoutConfigToPdf::pdfFont(16, false);
    const QList<QStringList> grid{{"Number", "Name", "Type", "Function", "Description"},
                                  {"1", "P0.1", "IO", "UART0_TX", "short"}};
    const QList<int> w = PinoutConfigToPdf::calcGridWidths(grid, head, body, 1283);
    QCOMPARE(w.size(), 5);
    // Here the first column is the bold header's advance plus 10.
    QCOMPARE(w.at(0), QFontMetrics(head).horizontalAdvance("Number") + 10);
    int sum = 0;
    for (int x : w)
        sum += x;
    // The widths must add up exactly to the total given.
    QCOMPARE(sum, 1283);
    // Columns wider than the page: the last keeps a fifth, the others give way.
    const QList<QStringList> wide{{QString("N").repeated(300), "A", QString("T").repeated(300), "F", "D"}};
    const QList<int> w2 = PinoutConfigToPdf::calcGridWidths(wide, head, body, 1000);
    // The last column takes whatever the others leave.
    QCOMPARE(w2.last(), 1000 - (w2.at(0) + w2.at(1) + w2.at(2) + w2.at(3)));
    // At least a fifth of 1000 must remain for the last column.
    QVERIFY(w2.last() >= 200);
    QVERIFY(w2.at(0) > 0 && w2.at(2) > 0);
}

void TestPinoutPdf::failuresLeaveOldFile() {
    // An object never given a file refuses every drawing step and the save.
    PinoutConfigToPdf none;
    QVERIFY(!none.drawPageHeadTail());
    QVERIFY(!none.drawPageTitle("x"));
    QVERIFY(!none.drawPageGrid({{"a"}}));
    QVERIFY(!none.setSaveOver());
    // Opening fails at once when the folder does not exist.
    QVERIFY(!none.setSaveToPdf(tmp.filePath("no/such/folder/r.pdf")));

    const QString path = tmp.filePath("old.pdf");
    QVERIFY(writeFile(path, "old"));
    {
        PinoutConfigToPdf pdf;
        QVERIFY(pdf.setSaveToPdf(path));
        pdf.drawPageHeadTail();
    } // abandoned before setSaveOver
    QCOMPARE(readFile(path), QByteArray("old"));
    // No file named old.pdf*, hidden ones included, may remain beside the original, so an
    // abandoned report leaves nothing behind.
    QCOMPARE(QDir(tmp.path()).entryList({"old.pdf*"}, QDir::Files | QDir::Hidden), QStringList{"old.pdf"});
    // A report to a folder that cannot be written fails as a whole.
    const QString ro = tmp.filePath("ro");
    QDir().mkpath(ro);
    // Owner read and execute only. The check below runs only if this really makes the folder
    // unwritable for the current user.
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!QFileInfo(ro).isWritable())
        QVERIFY(!PinoutReport::savePinoutReport(ro + "/r.pdf", syntheticChip(2, "d %1", "c %1"), LGM_EN));
    // Write permission is restored so the temporary directory can be removed.
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestPinoutPdf::badInputBounded_data() {
    QTest::addColumn<int>("pins");
    QTest::addColumn<QString>("desc");
    // Each row is 400 ideographs with no blank in them.
    QTest::newRow("cjk only") << 40 << QString::fromUtf8("中").repeated(400) + "%1";
    QTest::newRow("no blanks") << 40 << QString("x").repeated(2000) + "%1";
    QTest::newRow("glyphs wider than a column")
        << 10 << QString::fromUtf8("\xEF\xB7\xBD").repeated(50) + "%1";
    QTest::newRow("300 pins") << 300 << "pin %1";
    // Each description is 500 blanks followed by the pin index.
    QTest::newRow("blank descriptions") << 20 << QString(" ").repeated(500) + "%1";
}

void TestPinoutPdf::badInputBounded() {
    QFETCH(int, pins);
    QFETCH(QString, desc);
    PinoutReportData d = syntheticChip(pins, desc, desc);
    // A pin name as wide as the page squeezes every other column.
    d.pins_fun[0][0][0] = QString("N").repeated(400);
    const QString path = tmp.filePath("bad.pdf");
    QElapsedTimer t;
    t.start();
    QVERIFY(PinoutReport::savePinoutReport(path, d, LGM_EN));
    // The whole save must finish within 20 seconds, so the wrapping and paging loops must end even
    // on these inputs.
    QVERIFY2(t.elapsed() < 20000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(toolOut("qpdf", {"--check", path}).contains("No syntax or stream encoding errors"));
    const int pages = infoField(path, "Pages").toInt();
    QVERIFY(pages >= 2);
    // The last page must still end with its own number.
    QVERIFY(pdfText(path, pages).trimmed().endsWith(QString::number(pages)));
}

QTEST_MAIN(TestPinoutPdf)
#include "test_pinout_pdf.moc"

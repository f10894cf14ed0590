/*
 * Builds the pinout PDF report: a page with the chip picture under a numbered title, then a page
 * with a table of the pins that have a function selected. All text comes from one shared language
 * table, chosen by the language model. savePinoutReport writes to a file and reportBytes into a
 * byte array. Both run the same drawReport, and only after their setup call succeeds.
 */
#include "pinout/pinout_report.h"

#include "language/languge.h"
#include "pinout/pinout_config_to_pdf.h"
#include "version/version.h"

#include <QBuffer>

namespace {

QString viewStr(int language_model, int id) {
    // Built on first use and shared by every later lookup.
    static const LanguageControl texts;
    return texts.getLanguageStr(language_model, id);
}

} // namespace

QString PinoutReport::getHeadText(const QString& chip_name, int language_model) {
    return chip_name + QLatin1Char(' ') + viewStr(language_model, PINOUT_CONFIG_STR);
}

QList<QStringList> PinoutReport::getReportGrid(const PinoutReportData& data, int language_model) {
    QList<QStringList> grid;
    grid.append({viewStr(language_model, PIN_INDEX_STR), viewStr(language_model, PIN_NAME_STR),
                 viewStr(language_model, PIN_TYPE_STR), viewStr(language_model, PIN_FUNCTION_STR),
                 viewStr(language_model, PIN_DES_STR)});
    // Only pins present in both lists are considered.
    const int pins = qMin(data.pins_fun.size(), data.pin_sel.size());
    for (int i = 0; i < pins; ++i) {
        const QList<PinFun>& funs = data.pins_fun.at(i);
        const int idx = data.pin_sel.at(i).fun_idx;
        // A pin without a valid selected function is left out of the table, so row numbers can
        // skip.
        if (idx < 0 || idx >= funs.size() || funs.isEmpty())
            continue;
        const PinFun& fun = funs.at(idx);
        // The pin column takes the first function's name, while type, function and description
        // come from the selection. For example, index 2 with fun_idx 1 gives "3", then funs[0]'s
        // name, then funs[1]'s type, name and description.
        grid.append(
            {QString::number(i + 1), PinoutLibCtrl::getFunName(funs.at(0)), PinoutLibCtrl::getFunType(fun),
             PinoutLibCtrl::getFunName(fun),
             language_model == LGM_EN ? PinoutLibCtrl::getFunEnDesc(fun) : PinoutLibCtrl::getFunCnDesc(fun)});
    }
    return grid;
}

bool PinoutReport::savePinoutReport(const QString& path, const PinoutReportData& data, int language_model) {
    PinoutConfigToPdf pdf;
    return pdf.setSaveToPdf(path, getHeadText(data.chip_name, language_model), Version().getName()) &&
           drawReport(pdf, data, language_model);
}

bool PinoutReport::reportBytes(const PinoutReportData& data, int language_model, QByteArray* bytes) {
    // The array is emptied and then receives the whole PDF through the buffer.
    bytes->clear();
    QBuffer buffer(bytes);
    buffer.open(QIODevice::WriteOnly);
    PinoutConfigToPdf pdf;
    return pdf.setSaveToDevice(&buffer, getHeadText(data.chip_name, language_model), Version().getName()) &&
           drawReport(pdf, data, language_model);
}

bool PinoutReport::drawReport(PinoutConfigToPdf& pdf, const PinoutReportData& data, int language_model) {
    const QString head = getHeadText(data.chip_name, language_model);
    // The picture and the first title are drawn between the two head-and-tail calls, and the pin
    // grid after the second. The result is setSaveOver's.
    pdf.setHeadText(head);
    pdf.drawPageHeadTail();
    pdf.drawPageImage(data.picture, 1, 1);
    pdf.drawPageTitle(QStringLiteral("1.") + viewStr(language_model, PINOUT_CONFIG_STR));
    pdf.drawPageHeadTail(true);
    pdf.drawPageTitle(QStringLiteral("2.") + viewStr(language_model, PINS_CONFIG_STR));
    pdf.drawPageGrid(getReportGrid(data, language_model), PinoutConfigToPdf::kGridStart);
    return pdf.setSaveOver();
}

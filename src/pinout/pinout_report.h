#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include "res/pinout_lib_ctrl.h"

class PinoutConfigToPdf;

// What the pinout report shows: the chip, every pin's functions and the
// chosen one, and the chip picture.
struct PinoutReportData {
    QString chip_name;
    QList<QList<PinFun>> pins_fun;
    QList<PinSel> pin_sel;
    QImage picture;
};

// The pinout PDF report: page 1 the chip picture, page 2 on the table of
// every pin that carries a function. Shared by the pinout tab and the
// command-line export so both write the same report.
class PinoutReport {
public:
    // Header row, then one row per pin with a function: number, pin name,
    // type, function, description in the language.
    static QList<QStringList> getReportGrid(const PinoutReportData& data, int language_model);
    static QString getHeadText(const QString& chip_name, int language_model);
    // True when the whole report was written and put in place at path;
    // false leaves an existing file untouched.
    static bool savePinoutReport(const QString& path, const PinoutReportData& data, int language_model);
    // The same report in memory, for outputs put in place together.
    static bool reportBytes(const PinoutReportData& data, int language_model, QByteArray* bytes);

private:
    static bool drawReport(PinoutConfigToPdf& pdf, const PinoutReportData& data, int language_model);
};

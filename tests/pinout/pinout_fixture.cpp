/*
 * Puts together small pin libraries as JSON for the pinout tests: fun entries go into pin objects,
 * pins into a packaging, and packagings and chip types into a library. chipType refers to a
 * packaging by its name and mark. smallLib and tabLib are built from these pieces, bytes turns a
 * library into compact JSON text, and captureStdout collects what a call prints.
 */
#include "pinout_fixture.h"

#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace fixture {

QJsonArray fun(const QString& name, const QString& type) {
    // The array is ordered name, type, then two descriptions made from the name, so any test can
    // predict every field from the name alone.
    return QJsonArray{name, type, name + QStringLiteral(" function"), name + QStringLiteral(" 功能")};
}

QJsonObject pin(const QStringList& funs, const QStringList& groups) {
    QJsonArray f;
    for (const QString& entry : funs) {
        // "UART0_TX:O" becomes name UART0_TX with type O; an entry with no colon keeps fun's
        // default type.
        const int colon = entry.indexOf(QLatin1Char(':'));
        f.append(colon < 0 ? fun(entry) : fun(entry.left(colon), entry.mid(colon + 1)));
    }
    return QJsonObject{{"fun", f}, {"group", QJsonArray::fromStringList(groups)}};
}

QJsonObject packaging(int mark, const QList<int>& view, const QJsonArray& pins) {
    QJsonArray v;
    for (int n : view)
        v.append(n);
    return QJsonObject{{"mark", mark}, {"pin_view", v}, {"pin_info", pins}};
}

QJsonObject chipType(const QString& name, const QString& packaging, int mark) {
    return QJsonObject{{"name", name}, {"packaging", packaging}, {"mark", mark}};
}

QJsonObject library(const QJsonArray& packagings, const QJsonArray& types) {
    return QJsonObject{{"chip_packagings", packagings}, {"chip_types", types}};
}

QJsonObject smallLib(const QString& chip) {
    const QJsonArray pins{pin({"VDD:P"}, {}), pin({"P0.1", "UART0_TX:O"}, {"P0", "UART0"}),
                          pin({"P0.2", "UART0_RX:I", "SWD_CLK:I"}, {"P0", "UART0", "SWD"}),
                          pin({"NC:NC"}, {})};
    return library({packaging(1, {2, 2}, pins)}, {chipType(chip, "QFN 4-PIN", 1)});
}

QJsonObject tabLib() {
    const QJsonArray big{pin({"VDD:P"}, {}),
                         pin({"P0.0", "UART0_TX:O", "I2C0_SCL"}, {"P0", "UART0", "I2C0"}),
                         pin({"P0.1", "UART0_RX:I", "I2C0_SDA"}, {"P0", "UART0", "I2C0"}),
                         pin({"P0.2", "UART0_TX:O", "PWM0_CH0:O"}, {"P0", "UART0", "PWM0"}),
                         pin({"NC:NC"}, {}),
                         pin({"P0.3", "TIMER0_IN:I", "TIMER0_OUT:O"}, {"P0", "TIMER0"}),
                         pin({"RESET:I"}, {}),
                         pin({"P0.4", "ADC_CH0:I", "SWD_CLK:I"}, {"P0", "ADC", "SWD"})};
    // Both packagings are named "QFN 4-PIN" in the chip types; the copy gets mark 2 so that SMALL
    // finds it by its mark while BIG's eight-pin packaging keeps mark 1.
    const QJsonObject small = smallLib()["chip_packagings"].toArray()[0].toObject();
    QJsonObject small2 = small;
    small2["mark"] = 2;
    return library({packaging(1, {4, 4}, big), small2},
                   {chipType("BIG", "QFN 8-PIN", 1), chipType("BIG2", "QFN 8-PIN", 1),
                    chipType("SMALL", "QFN 4-PIN", 2)});
}

QByteArray bytes(const QJsonObject& lib) {
    return QJsonDocument(lib).toJson(QJsonDocument::Compact);
}

// stdout is flushed before the switch so text already buffered does not end up in the capture, and
// again after fn so fn's own buffered text does. The switch is done on file descriptor 1 itself,
// so writes that go to the descriptor directly are caught too. The descriptor is restored before
// the file is read. If the temporary file cannot be opened, the result is the text "capture
// failed".
QByteArray captureStdout(const std::function<void()>& fn) {
    QTemporaryFile tmp;
    if (!tmp.open())
        return QByteArray("capture failed");
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(tmp.handle(), STDOUT_FILENO);
    fn();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    tmp.seek(0);
    return tmp.readAll();
}

} // namespace fixture

#pragma once
// Small pin libraries written by the pinout tests.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "test_util.h"

namespace fixture {

// A function entry; descriptions are derived from the name.
QJsonArray fun(const QString& name, const QString& type = QStringLiteral("IO"));
// A pin from its function names (types default to "IO", "name:T" sets T)
// and its groups.
QJsonObject pin(const QStringList& funs, const QStringList& groups);
QJsonObject packaging(int mark, const QList<int>& view, const QJsonArray& pins);
QJsonObject chipType(const QString& name, const QString& packaging, int mark);
QJsonObject library(const QJsonArray& packagings, const QJsonArray& types);

// A valid four-pin library: VDD, P0.1/UART0_TX, P0.2/UART0_RX/SWD_CLK, NC;
// one chip type with the given name and mark 1.
QJsonObject smallLib(const QString& chip = QStringLiteral("CHIPA"));
QByteArray bytes(const QJsonObject& lib);

// The pinout tab's test chips: chip types BIG and BIG2 share an eight-pin
// two-sided packaging [4, 4] with the groups ADC, I2C0, P0, PWM0, SWD,
// TIMER0 and UART0 (UART0_TX can sit on pins 2 and 4); SMALL uses the
// four-pin packaging of smallLib (groups P0, SWD, UART0).
//   1 VDD  2 P0.0/UART0_TX/I2C0_SCL  3 P0.1/UART0_RX/I2C0_SDA
//   4 P0.2/UART0_TX/PWM0_CH0  5 NC  6 P0.3/TIMER0_IN/TIMER0_OUT
//   7 RESET  8 P0.4/ADC_CH0/SWD_CLK
QJsonObject tabLib();

// What fn printed on standard output.
QByteArray captureStdout(const std::function<void()>& fn);

} // namespace fixture

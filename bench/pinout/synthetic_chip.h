/*
 * Builds the chip as indented JSON bytes. A list of 63 signal names is made once. Each pin takes
 * its port function and three consecutive names from that list, and its groups are its port
 * followed by those names' prefixes. One packaging with 50 pins per side and one chip type both
 * carry mark 1.
 */
#pragma once
// The synthetic 200-pin chip of the pinout benchmarks as a pin library
// (.json text): 200 pins on four sides, 25 port groups and 15 peripheral
// groups; each pin carries its port function and three peripheral signals.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace synthetic_chip {

// Each function gets the type IO and two descriptions built from its name.
inline QJsonArray fun(const QString& name) {
    return QJsonArray{name, "IO", name + " en", name + " cn"};
}

inline QByteArray synthetic200() {
    QStringList signals_list;
    for (int k = 0; k < 4; ++k)
        for (const char* s : {"TX", "RX", "CTS", "RTS"})
            signals_list << QString("UART%1_%2").arg(k).arg(s);
    for (int k = 0; k < 3; ++k)
        for (const char* s : {"CS", "CLK", "MISO", "MOSI"})
            signals_list << QString("SPI%1_%2").arg(k).arg(s);
    for (int k = 0; k < 3; ++k)
        for (const char* s : {"SCL", "SDA"})
            signals_list << QString("I2C%1_%2").arg(k).arg(s);
    for (const char* s : {"M_CLK", "M_WS", "M_SDO", "M_SDI", "S_CLK", "S_WS", "S_SDO", "S_SDI", "MCLK"})
        signals_list << QString("I2S0_%1").arg(s);
    signals_list << "USB_DM"
                 << "USB_DP"
                 << "TIMER0_IN"
                 << "TIMER0_OUT";
    for (int k = 0; k < 8; ++k)
        signals_list << QString("ADC_CH%1").arg(k) << QString("PWM_CH%1").arg(k);
    QJsonArray pins;
    for (int i = 0; i < 200; ++i) {
        const QString port = QString("P%1").arg(i / 8);
        QJsonArray funs{fun(QString("%1.%2").arg(port).arg(i % 8))};
        QStringList groups{port};
        for (int k = 0; k < 3; ++k) {
            // Pin i takes entries 3i to 3i+2 modulo 63, so the list wraps and pin 21 repeats pin
            // 0's UART0_TX, RX and CTS.
            const QString f = signals_list.at((3 * i + k) % signals_list.size());
            funs.append(fun(f));
            // The group is the text before the first underscore, so I2S0_M_CLK gives I2S0; pin 0
            // keeps UART0 only once and ends with the groups P0 and UART0.
            const QString g = f.left(f.indexOf('_'));
            if (!groups.contains(g))
                groups << g;
        }
        pins.append(QJsonObject{{"fun", funs}, {"group", QJsonArray::fromStringList(groups)}});
    }
    const QJsonObject pack{{"mark", 1}, {"pin_view", QJsonArray{50, 50, 50, 50}}, {"pin_info", pins}};
    const QJsonObject type{{"name", "SYN200"}, {"packaging", "BGA 200-PIN"}, {"mark", 1}};
    return QJsonDocument(QJsonObject{{"chip_packagings", QJsonArray{pack}}, {"chip_types", QJsonArray{type}}})
        .toJson();
}

} // namespace synthetic_chip

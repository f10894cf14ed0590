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

// What fn printed on standard output.
QByteArray captureStdout(const std::function<void()>& fn);

} // namespace fixture

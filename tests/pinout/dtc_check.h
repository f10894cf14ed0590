#pragma once
// Compiles overlays with the real device-tree compiler: a base tree made
// from the pin library (a label for every pin reference and group node the
// overlay may use), a header that defines DT_LMQ_PINS and every pinmux
// selector, cpp as the build system runs it, then dtc; the tree is read
// back in source form.
#include <QMap>
#include <QString>
#include <QStringList>

#include "res/pinout_lib_ctrl.h"

struct DtcResult {
    bool ok = false;
    QString tree;  // dtc -O dts of the combined tree
    QString error; // cpp or dtc diagnostics
};

class DtcCheck {
public:
    explicit DtcCheck(const ChipPackaging& packaging);
    DtcResult compile(const QString& overlay) const;

    const QString& baseTree() const { return base; }
    const QString& header() const { return head; }

    // Properties of the node named name (without unit address) in a tree
    // printed by dtc; empty when there is no such node.
    static QMap<QString, QString> nodeProps(const QString& tree, const QString& name);

private:
    QString base;
    QString head;
};

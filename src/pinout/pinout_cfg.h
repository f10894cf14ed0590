#pragma once
#include <QList>
#include <QString>

// One pin configuration entry: [function name, mode, value]. For port pins
// and input functions mode is 1 input / 0 output and value the pull
// (PinoutLibCtrl::PullMode); for a timer output mode is 0 and value the
// frequency in hertz.
struct PinCfgEntry {
    QString name;
    int mode = 0;
    int value = 0;
    bool operator==(const PinCfgEntry& o) const {
        return name == o.name && mode == o.mode && value == o.value;
    }
};
using GroupCfg = QList<PinCfgEntry>; // the entries of one group
using PinsCfg = QList<GroupCfg>;     // one list per group, in group order

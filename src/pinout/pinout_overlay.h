#pragma once
#include <QString>
#include <QStringList>

#include "pinout/pin_state_rules.h"
#include "pinout/pinout_model.h"

// What one group writer gives: whether the group is used, its pin
// definition lines (for the pin-controller node) and its group node.
struct OverlayGroupPart {
    bool used = false;
    QString lines;
    QString node;
    QString error; // why the group cannot be exported; empty when it can
};

// The whole overlay text, or why it cannot be written.
struct OverlayText {
    bool ok = false;
    QString text;
    QString error;
};

// The device-tree overlay of one pin selection: a pin-controller node with
// the pin definition lines of the selected input pins, then one node per
// used peripheral group. A pure function of the chip's groups, their
// function rows, the pin selection texts and the pin configuration, so the
// pinout tab and the command-line export write the same bytes.
//
// Every label the text makes comes from library names. A counted row whose
// pin name is not of the form P<digit>.<number>, or whose function or group
// name cannot stand in a device-tree label, fails the whole overlay: a file
// that the device-tree compiler rejects is worse than none.
class PinoutOverlay {
public:
    using GroupRows = PinStateRules::GroupRows;

    PinoutOverlay(const QStringList& groups, const QList<GroupRows>& group_rows, const QStringList& pin_sel,
                  const PinsCfg& cfg);

    // Header and body; year names the rights notice (local year when < 0).
    OverlayText getOverlayText(int year = -1) const;
    static QString writeOverlayFileHead(int year = -1);
    OverlayText writeOverlayFileConfig() const;

    // One writer per group kind: (group name, its rows) -> part.
    OverlayGroupPart checkAndGetAdcOverlay(const QString& group, const GroupRows& rows) const;
    OverlayGroupPart checkAndGetClkTrimOverlay(const QString& group, const GroupRows& rows) const;
    OverlayGroupPart checkAndGetI2cOverlay(const QString& group, const GroupRows& rows) const;
    OverlayGroupPart checkAndGetI2sOverlay(const QString& group, const GroupRows& rows) const;
    OverlayGroupPart checkAndGetKsOverlay(const QString& group, const GroupRows& rows) const;
    OverlayGroupPart checkAndGetPortOverlay(const QString& group, const GroupRows& rows) const;
    OverlayGroupPart checkAndGetPwmOverlay(const QString& group, const GroupRows& rows) const;
    OverlayGroupPart checkAndGetQdecOverlay(const QString& group, const GroupRows& rows) const;
    OverlayGroupPart checkAndGetSpiOverlay(const QString& group, const GroupRows& rows) const;
    OverlayGroupPart checkAndGetTimerOverlay(const QString& group, const GroupRows& rows) const;
    OverlayGroupPart checkAndGetUartOverlay(const QString& group, const GroupRows& rows) const;
    // The writer the group's name selects; an unused part for groups that
    // have none (USB, debug and the like).
    OverlayGroupPart getGroupOverlay(const QString& group, const GroupRows& rows) const;
    static bool hasGroupWriter(const QString& group);

    // Lookups in the group's configuration by function name.
    QString getPullModeStr(const QString& group, const QString& name) const;
    QString getGpioModeStr(const QString& group, const QString& name) const;
    // Decimal frequency; "0" without an entry; empty when the stored value
    // cannot stand in a device-tree cell (negative).
    QString getTimerFreqStr(const QString& group, const QString& name) const;

    // Key-scan names as the pin definition lines spell them.
    static QString getKscanLongName(const QString& name);
    static QString getKscanNodeName(const QString& group);

    // Name checks for the text the writer makes.
    static bool isPortPinName(const QString& pin_name);
    static bool isLabelPart(const QString& text);
    static bool isLabel(const QString& text);

private:
    struct WriterRule;
    using Writer = OverlayGroupPart (PinoutOverlay::*)(const QString&, const GroupRows&) const;
    static Writer findWriter(const QString& group);
    OverlayGroupPart writeGroup(const QString& group, const GroupRows& rows, const WriterRule& rule) const;
    const PinCfgEntry* findCfgEntry(const QString& group, const QString& name, int mode = -1) const;
    bool isSelected(const QStringList& row) const;

    QStringList groups;
    QList<GroupRows> group_rows;
    QStringList pin_sel;
    PinsCfg cfg;
};

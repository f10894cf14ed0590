/*
 * Turns a chip state into export file names and overlay bytes. File names are made from library
 * chip and package texts with unusable characters replaced. completePaneCfg brings the per-group
 * configuration in line with the pin selection. overlayBytes refuses a state without pins, asks
 * PinoutOverlay for the text and encodes it. savePinoutOverlay writes only when that succeeded.
 */
#include "pinout/pinout_outputs.h"

#include "fun/safe_write.h"

namespace PinoutOutputs {

QString safeFileName(const QString& name) {
    static const QString kBad = QStringLiteral("/\\:*?\"<>|");
    QString out = name;
    for (QChar& c : out) {
        // Control characters below 0x20 and DEL are replaced along with the listed ones, one
        // character for one, so the length never changes: "A/B:1" becomes "A_B_1".
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || kBad.contains(c))
            c = QLatin1Char('_');
    }
    return out;
}

QString overlayFileName(const QString& chip, const QString& packaging) {
    // Built on the pdf name, so blanks are already "_" before "_evb" is added.
    return pdfFileName(chip, packaging) + QStringLiteral("_evb");
}

QString pdfFileName(const QString& chip, const QString& packaging) {
    // Blanks are replaced after sanitising: chip "X 1" with package "QFN 32" gives "X_1_QFN_32".
    return safeFileName(chip + QLatin1Char('_') + packaging).replace(QLatin1Char(' '), QLatin1Char('_'));
}

QString pictureFileName(const QString& chip, const QString& packaging) {
    return safeFileName(chip + QLatin1Char('_') + packaging);
}

QString withSuffix(const QString& path, const QString& suffix) {
    // With suffix ".pdf", "out.PDF" stays as it is and "out" becomes "out.pdf".
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

bool completePaneCfg(const PinoutChipData& d, PinsCfg& cfg) {
    // In these port groups every row is handled even when its function name repeats; in other
    // groups a name is handled only once.
    static const QStringList kPorts{"P0", "P1", "P2", "P3", "P4", "P5"};
    bool changed = false;
    for (int g = 0; g < d.group_list.size(); ++g) {
        const QString& group = d.group_list.at(g);
        const PinStateRules::GroupRows rows = d.group_fun.value(g);
        // cfg is padded with empty groups up to the group count, so cfg[g] exists; trailing groups
        // beyond the count are left alone.
        while (cfg.size() <= g)
            cfg.append(GroupCfg());
        GroupCfg& entries = cfg[g];
        QStringList seen;
        for (const QStringList& r : rows) {
            const QString& name = r.value(0);
            if (!kPorts.contains(group) && seen.contains(name))
                continue;
            seen.append(name);
            const CfgRowSpec choices = PinoutModel::getCfgRowSpec(group, name, r.value(3));
            if (choices.kind == CfgRowSpec::NONE)
                continue;
            bool selected = false;
            // A function counts as selected when any row with its name has its 1-based pin number
            // (field 1) chosen for that name.
            for (const QStringList& other : rows) {
                if (other.value(0) == name && d.pin_sel_str.value(other.value(1).toInt() - 1) == name) {
                    selected = true;
                    break;
                }
            }
            int found = -1;
            for (int e = 0; e < entries.size() && found < 0; ++e) {
                if (entries.at(e).name == name)
                    found = e;
            }
            // Only the first entry with the name is tested or removed; an existing entry keeps its
            // stored mode and value.
            if (!selected && found >= 0) {
                entries.removeAt(found);
                changed = true;
            } else if (selected && found < 0) {
                // Timer outputs get mode 0, the only mode CfgRowSpec::modeValid accepts for them;
                // other kinds take the row's default mode.
                entries.append(
                    {name, choices.kind == CfgRowSpec::TIMER_OUT ? 0 : choices.def_mode, choices.def_value});
                changed = true;
            }
        }
    }
    return changed;
}

OverlayText overlayText(const PinoutChipData& d, int year) {
    return PinoutOverlay(d.group_list, d.group_fun, d.pin_sel_str, d.pins_cfg_sel).getOverlayText(year);
}

bool saveFile(const QString& path, const QByteArray& bytes, QString* why) {
    return safe_write::writeFile(path, bytes, why);
}

bool overlayBytes(const PinoutChipData& d, QByteArray* bytes, QString* why) {
    if (d.chip_pins <= 0 || d.pins_fun.isEmpty()) {
        if (why)
            *why = QStringLiteral("no current chip");
        return false;
    }
    const OverlayText text = overlayText(d);
    if (!text.ok) {
        if (why)
            *why = text.error;
        return false;
    }
    *bytes = text.text.toUtf8();
    return true;
}

bool savePinoutOverlay(const QString& path, const PinoutChipData& d, QString* why) {
    QByteArray bytes;
    // && stops at the first failure, so nothing is written when the text cannot be made, and why
    // keeps the overlay's reason.
    return overlayBytes(d, &bytes, why) && saveFile(path, bytes, why);
}

} // namespace PinoutOutputs

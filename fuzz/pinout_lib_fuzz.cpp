// Fuzz target for the pin library readers: arbitrary bytes as a ".json" text
// and as a ".pack" file; whatever passes the checks also goes through the
// queries and the group state rules. See fuzz/CMakeLists.txt for the build.
#include "res/pinout_lib_ctrl.h"

#include <cstdint>
#include <cstdio>

namespace {

void exercise(const PinoutLib& lib) {
    for (const ChipPackaging& p : lib.packagings) {
        QStringList sel;
        QList<PinSel> pairs;
        PinoutLibCtrl::getPinsDefaultSel(p, &sel, &pairs);
        // A second selection: the last function of every pin.
        QStringList last;
        for (const PinInfo& pin : p.pin_info)
            last.append(PinoutLibCtrl::getFunName(pin.fun.last()));
        for (const QString& g : PinoutLibCtrl::getGroupsImage(p)) {
            const PinoutLibCtrl::GroupRows rows = PinoutLibCtrl::getChipGroupPinImage(p, g);
            PinoutLibCtrl::calcGroupState(g, rows, sel);
            PinoutLibCtrl::calcGroupState(g, rows, last);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The checks print diagnostics for library authors; keep the run quiet.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const LibResult plain = PinoutLibCtrl::setDatasToImage(bytes);
    if (plain.first)
        exercise(plain.second);
    QByteArray unpacked;
    if (PinoutLibCtrl::decodePackBytes(bytes, &unpacked)) {
        const LibResult packed = PinoutLibCtrl::setDatasToImage(unpacked);
        if (packed.first)
            exercise(packed.second);
    }
    return 0;
}

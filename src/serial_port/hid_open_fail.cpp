/*
 * Turns the list's fresh diagnosis of why a named device would not open into localized text,
 * filling in VID, PID and filter for the no-match case; empty when no language is loaded.
 */
#include "serial_port/hid_open_fail.h"

#include "gol.h"
#include "language/languge.h"

QString hidOpenFailDetail(const HidDeviceList& list, const QString& name) {
    if (!gol.language)
        return QString();
    const LanguageControl& lang = *gol.language;
    // Four upper-case hex digits, zero-padded: 0x46d gives "046D".
    auto hex = [](quint16 v) { return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper(); };
    switch (list.openFailCause(name)) {
    case HidDeviceList::OpenFailCause::NoDevice:
        return lang.getStr(USB_NO_HID_DEVICE_STR);
    case HidDeviceList::OpenFailCause::NoMatch:
        return lang.getStr(USB_NO_MATCH_STR)
            .arg(hex(list.vendorId()), hex(list.productId()), list.pathFilter());
    case HidDeviceList::OpenFailCause::NotListed:
        return lang.getStr(USB_NOT_LISTED_STR);
    case HidDeviceList::OpenFailCause::NotOpened:
        break;
    }
    // NotOpened (busy or no access) ends here.
    return lang.getStr(USB_NO_ACCESS_STR);
}

#pragma once
#include "serial_port/hid_device_control.h"

#include <QString>

// The cause of a failed open and the user's next step, in the tool's
// language, for a device name chosen from the list: shown beside the
// "occupied or does not exist" text, which alone cannot tell the cases apart.
QString hidOpenFailDetail(const HidDeviceList& list, const QString& name);

#pragma once
#include <QByteArray>

// Length in bytes of the longest output report a HID report descriptor
// declares, counting the report ID byte when the descriptor uses report
// IDs; 0 when it declares no output report or cannot be parsed.
int hidOutputReportLength(const QByteArray& descriptor);

#pragma once
#include <QByteArray>

// Length in bytes of the longest output report a HID report descriptor
// declares, counting the report ID byte when the descriptor uses report
// IDs; 0 when it declares no output report, cannot be parsed or gives no
// plausible length (more than kMaxHidReportLength bytes).
int hidOutputReportLength(const QByteArray& descriptor);

constexpr int kMaxHidReportLength = 1024;
constexpr int kDefaultHidReportLength = 64;

// The report length to use with a device: the descriptor's, or 64 when it
// gives none.
int hidReportLengthOrDefault(const QByteArray& descriptor);

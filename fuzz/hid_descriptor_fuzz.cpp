// Fuzz target for HID report descriptors as the device gives them: the
// report length must stay 1..1024 bytes or fall back to 64.
#include "serial_port/hid_report_descriptor.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray descriptor(reinterpret_cast<const char*>(data), int(size));
    const int length = hidOutputReportLength(descriptor);
    if (length < 0 || length > kMaxHidReportLength)
        std::abort();
    const int used = hidReportLengthOrDefault(descriptor);
    if (used < 1 || used > kMaxHidReportLength)
        std::abort();
    return 0;
}

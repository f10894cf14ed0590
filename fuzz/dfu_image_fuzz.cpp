// Fuzz target for firmware image loading: arbitrary bytes as an MCUboot
// image (header, sizes, digest), as the download package's scrambling does.
#include "dfu/dfu_program.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    DfuProgram pg;
    if (pg.setAndCheckProgramDatas(bytes))
        pg.checkVersion(bytes.left(8));
    return 0;
}

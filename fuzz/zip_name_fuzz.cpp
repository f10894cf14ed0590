// Fuzz target for ZIP member names: whatever an archive names, the safe name
// stays inside the output folder (relative, no empty, "." or ".." parts, no
// characters a file name may not hold).
#include "fun/fun.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    // Archives carry UTF-8 names or names in a local code page.
    for (const QString& name : {QString::fromUtf8(bytes), QString::fromLatin1(bytes)}) {
        const QString safe = Fun::safeMemberName(name);
        if (safe.isEmpty())
            continue;
        if (safe.startsWith(QLatin1Char('/')) || safe.contains(QLatin1Char('\\')))
            std::abort();
        for (const QString& part : safe.split(QLatin1Char('/'))) {
            if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
                std::abort();
            for (const QChar c : part)
                if (c.unicode() < 32 || QStringLiteral("<>:\"|?*").contains(c))
                    std::abort();
        }
    }
    return 0;
}

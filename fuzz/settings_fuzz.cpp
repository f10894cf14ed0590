// Fuzz target for the settings file and the per-tab configuration files:
// arbitrary bytes as the settings file (every key, check characters) and as
// the ".ini" of each tab. Whatever is stored must save back as exactly one
// line per key.
#include "config/config.h"

#include <QString>
#include <QTextStream>

#include <cstdint>
#include <cstdlib>

namespace {

void checkOneLinePerKey(const FaceConfig& cfg) {
    QString text;
    QTextStream out(&text);
    for (int a = 0; a < kCfgAreaCount; ++a) {
        cfg.saveIntConfigToFile(out, static_cast<CfgArea>(a));
        cfg.saveStrConfigToFile(out, static_cast<CfgArea>(a));
    }
    out.flush();
    if (text.count(QLatin1Char('\n')) != 54 || text.contains(QLatin1Char('\r')))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    FaceConfig cfg(QStringLiteral("/nonexistent/settings.temp"));
    cfg.loadConfigData(bytes);
    checkOneLinePerKey(cfg);
    for (int a = 0; a < kCfgAreaCount; ++a)
        cfg.loadTabConfigData(bytes, static_cast<CfgArea>(a));
    checkOneLinePerKey(cfg);
    return 0;
}

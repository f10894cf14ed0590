/*
 * Shared command-line helpers with no state: the version line, the usage-error line with exit code
 * 2, a display form of per-user paths and a plain argument search.
 */
#include "version/cli_info.h"
#include "version/version.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace CliInfo {

QString versionLine(const char* program) {
    return QString::fromLatin1(program) + QLatin1Char(' ') + Version().calcVersionStr();
}

int printVersion(const char* program) {
    std::printf("%s\n", qPrintable(versionLine(program)));
    std::fflush(stdout);
    return 0;
}

int usageError(const char* program, const QString& why) {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", program, why.toLocal8Bit().constData(), program);
    std::fflush(stderr);
    return 2;
}

QString perUserPath(const QString& path) {
    const QString uid = QLatin1Char('-') + QString::number(::getuid());
    // With user id 1000, "/tmp/x-1000" becomes "/tmp/x-$(id -u)"; a path without that suffix is
    // returned unchanged.
    return path.endsWith(uid) ? path.left(path.size() - uid.size()) + QStringLiteral("-$(id -u)") : path;
}

bool hasOption(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], option))
            return true;
    return false;
}

} // namespace CliInfo

// Writes the two demo firmware archives delivered in res/file:
//   lmq-make-demo-archives <output folder>
// Each holds a README and one firmware image in the MCUboot layout that the
// simulated DFU device takes. They are demos for the board simulators, not
// firmware for the chips.
#include "dfu_device/dfu_image_builder.h"
#include "version/version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <cstdio>

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipnewinfo.h>

namespace {
// The archive name comes from Version. The image name is the member inside the archive and board
// is shown in the README. minor and seed give the two images different versions and body seeds.
struct Demo {
    QString archive;
    QString image_name;
    QString board;
    quint8 minor;
    quint8 seed;
};

// The load address is printed as 8 zero-padded hex digits after "0x", and the body size as a
// decimal byte count.
QByteArray readme(const Demo& demo, const DfuImageLayout& layout) {
    return QStringLiteral("LMQ472x ToolBox demo archive\n"
                          "============================\n\n"
                          "This archive is a DEMO for the tool's board simulators. It is NOT firmware\n"
                          "for an LMQ472x chip and must not be written to real hardware.\n\n"
                          "Contents\n"
                          "  %1  firmware image in the MCUboot layout (32-byte header,\n"
                          "      body, SHA-256 trailer), version %2.%3.%4 build %5,\n"
                          "      load address 0x%6, body %7 bytes.\n\n"
                          "Use\n"
                          "  Load %1 on the DFU tab and download it to the simulated DFU device;\n"
                          "  the device takes it and comes back with the image's version.\n"
                          "  The %8 demo shows what the firmware download expects of a real image.\n")
        .arg(demo.image_name)
        .arg(layout.major)
        .arg(layout.minor)
        .arg(layout.revision)
        .arg(layout.build_num)
        .arg(layout.load_addr, 8, 16, QLatin1Char('0'))
        .arg(layout.img_size)
        .arg(demo.board)
        .toUtf8();
}

bool addMember(QuaZip& zip, const QString& name, const QByteArray& data) {
    QuaZipNewInfo info(name);
    // A fixed time keeps the archive the same from build to build.
    info.dateTime = QDateTime(QDate(2023, 8, 15), QTime(17, 39, 10));
    // These permissions are 0644: the owner can read and write, the group and others can only
    // read.
    info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    QuaZipFile member(&zip);
    if (!member.open(QIODevice::WriteOnly, info))
        return false;
    // A short write fails the member. The error is read after close(), since closing is what
    // finishes the entry in the archive.
    const bool ok = member.write(data) == data.size();
    member.close();
    return ok && member.getZipError() == ZIP_OK;
}

// Both images share an 8192-byte body and version 1.minor.1 build 17000; only minor and the body
// seed differ.
bool writeArchive(const QString& path, const Demo& demo) {
    DfuImageLayout layout;
    layout.img_size = 8192;
    layout.major = 1;
    layout.minor = demo.minor;
    layout.revision = 1;
    layout.build_num = 17000;
    layout.body_seed = demo.seed;
    // The archive is built under a ".part" name and renamed only when all writes went well, so a
    // failure never leaves a partial archive under the final name.
    const QString tmp = path + QStringLiteral(".part");
    QuaZip zip(tmp);
    // Member names are stored as UTF-8.
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdCreate))
        return false;
    bool ok = addMember(zip, QStringLiteral("README.txt"), readme(demo, layout)) &&
              addMember(zip, demo.image_name, buildDfuImage(layout));
    zip.close();
    ok = ok && zip.getZipError() == ZIP_OK;
    // The old archive is removed first, because QFile::rename does not overwrite an existing file.
    QFile::remove(path);
    return ok && QFile::rename(tmp, path);
}
} // namespace

// Exits 2 on wrong usage, 1 at the first archive that fails (the rest are not tried), and 0
// otherwise.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lmq-make-demo-archives <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The result of mkpath is not checked; a folder that cannot be made shows up as a failed
    // archive write.
    QDir().mkpath(out.path());
    const Version ver;
    const Demo demos[] = {
        {ver.rf_test_demo_file, QStringLiteral("lmq4720_rf_test_demo.bin"), QStringLiteral("RF test"), 1,
         0x21},
        {ver.rf_signal_demo_file, QStringLiteral("lmq4720_rssi_viewer_demo.bin"),
         QStringLiteral("RSSI viewer"), 2, 0x42},
    };
    for (const Demo& demo : demos) {
        if (!writeArchive(out.filePath(demo.archive), demo)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(demo.archive)));
            return 1;
        }
    }
    return 0;
}

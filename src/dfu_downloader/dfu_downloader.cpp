#include "dfu_downloader/dfu_downloader.h"

#include "dfu/dfu_program.h"
#include "dfu/dfu_update_engine.h"
#include "fun/fun.h"
#include "serial_port/hid_device_control.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>

namespace {

// A package never comes near this; it only bounds what is read.
constexpr qint64 kOwnFileLimit = 512LL << 20;

QString plainText(const QString& html) {
    QString text = html;
    text.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

} // namespace

DfuDownloaderPackage loadDownloaderPackage(const QString& exe_path) {
    DfuDownloaderPackage p;
    const FileReadResult own = Fun::readRegularFile(exe_path, kOwnFileLimit);
    if (!own.ok) {
        p.error = QStringLiteral("cannot read %1").arg(exe_path);
        return p;
    }
    p.contents = DfuPackage::parsePackage(own.data);
    if (!p.contents.ok) {
        p.error = p.contents.error;
        return p;
    }
    DfuProgram check;
    if (!check.setAndCheckProgramDatas(p.contents.image)) {
        p.error = QStringLiteral("the firmware image in the package fails its checks");
        return p;
    }
    p.ok = true;
    return p;
}

struct DfuProductionRun::Board {
    HidDeviceInfo info;
    std::unique_ptr<HidDeviceControl> hid;
    DfuProgram program;
    std::unique_ptr<DfuUpdateEngine> engine;
    int result = -1; // -1 running, 0 failed, 1 confirmed

    // Selects this board in its own link, by path, then by serial number.
    bool select() {
        hid->findUsbDevice();
        for (int i = 0; i < hid->list_ctrl.count(); ++i) {
            const HidDeviceInfo d = hid->list_ctrl.getIndexDeviceInfo(i);
            if (d.path == info.path ||
                (!info.serial_number.isEmpty() && d.serial_number == info.serial_number)) {
                hid->setSelectIndexDevice(i);
                return true;
            }
        }
        return false;
    }
};

DfuProductionRun::DfuProductionRun(const DfuPackageContents& package, std::shared_ptr<HidBackend> backend)
    : package(package), backend(std::move(backend)) {}

DfuProductionRun::~DfuProductionRun() {
    for (auto& b : boards)
        b->engine.reset(); // joins its worker before the link goes
}

std::unique_ptr<DfuProductionRun::Board> DfuProductionRun::makeBoard(const HidDeviceInfo& info) {
    const DfuPackageSettings& s = package.settings;
    auto b = std::make_unique<Board>();
    b->info = info;
    b->hid =
        std::make_unique<HidDeviceControl>(quint16(s.usb_vid), quint16(s.usb_pid), s.usb_filter, backend);
    if (!b->program.setAndCheckProgramDatas(package.image) || !b->select())
        return nullptr;
    b->engine = std::make_unique<DfuUpdateEngine>(b->hid.get(), &b->program);
    DfuUpdateEngine* e = b->engine.get();
    e->device_buff_size = s.device_buff_size > 0 && s.device_buff_size <= 1024 ? s.device_buff_size : 128;
    e->trans_wait = qBound(0, s.trans_wait, 1000);
    e->dld_completed_mode = 0;
    e->track_serial = info.serial_number;
    Board* raw = b.get();
    connect(e, &DfuUpdateEngine::update_overed, this, [raw](bool ok) { raw->result = ok ? 1 : 0; });
    connect(e, &DfuUpdateEngine::device_find, this, [raw] {
        raw->select();
        raw->engine->deviceFindDone();
    });
    const QString name = info.serial_number.isEmpty() ? info.path : info.serial_number;
    connect(e, &DfuUpdateEngine::log_view_updated, this, [this, name](const QString& html, bool) {
        if (log && !html.isEmpty())
            log(name + QStringLiteral(": ") + plainText(html));
    });
    return b;
}

int DfuProductionRun::run(int timeout_ms) {
    const DfuPackageSettings& s = package.settings;
    HidDeviceControl lister(quint16(s.usb_vid), quint16(s.usb_pid), s.usb_filter, backend);
    lister.findUsbDevice();
    for (int i = 0; i < lister.list_ctrl.count(); ++i) {
        if (auto b = makeBoard(lister.list_ctrl.getIndexDeviceInfo(i)))
            boards.push_back(std::move(b));
    }
    if (boards.empty()) {
        if (output)
            output(QStringLiteral("no board matches VID %1 PID %2 filter \"%3\"")
                       .arg(s.usb_vid, 4, 16, QLatin1Char('0'))
                       .arg(s.usb_pid, 4, 16, QLatin1Char('0'))
                       .arg(s.usb_filter));
        return EXIT_NO_BOARD;
    }
    for (auto& b : boards) {
        if (!b->engine->startUpdate())
            b->result = 0;
    }
    QElapsedTimer waited;
    waited.start();
    const auto running = [this] {
        for (auto& b : boards) {
            if (b->result < 0 || b->engine->isWorkerRunning())
                return true;
        }
        return false;
    };
    while (running() && waited.elapsed() < timeout_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    bool all = true;
    for (auto& b : boards) {
        all = all && b->result == 1;
        if (output)
            output(QStringLiteral("%1 %2: %3")
                       .arg(b->info.serial_number.isEmpty() ? QStringLiteral("-") : b->info.serial_number,
                            b->info.path, b->result == 1 ? QStringLiteral("OK") : QStringLiteral("FAIL")));
    }
    return all ? EXIT_OK : EXIT_BOARD_FAILED;
}

// Download throughput of the DFU engine against the simulated board.
//
// (a) No device latency: what the host side alone can push (target: at least
//     5 MB/s, so that the host is never the bottleneck).
// (b) USB timing model: one report per 1 ms frame in each direction, and a
//     sector report that reaches the host REPORT_LATENCY_MS after the packet
//     that completed the sector (the device answers in the next IN frame).
//     The model's own limit is 62 data bytes per frame, less one frame per
//     sector handshake beyond the frame the packet already took:
//         limit = bytes / ((packets + reports * (latency - 1 + flash)) ms)
//     Target: within 5 % of that limit.
#include "dfu/dfu_program.h"
#include "dfu/dfu_update_engine.h"
#include "dfu_device/dfu_image_builder.h"
#include "dfu_device/sim_dfu_device.h"
#include "serial_port/hid_device_control.h"

#include <QCoreApplication>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kImageSize = 256 * 1024;
int kReportLatencyMs = 2;

struct Run {
    bool ok = false;
    qint64 ns = 0;
    int reports = 0;
    QList<qint64> times; // arrival of each transfer packet at the device
};

Run download(const QByteArray& image, int buff, bool frame_model, int flash_ms) {
    auto backend = std::make_shared<SimHidBackend>();
    auto device = std::make_shared<SimDfuDevice>(SimDfuDevice::DEFAULT_VID, SimDfuDevice::DEFAULT_PID, buff);
    device->setFrameTiming(frame_model);
    device->report_latency_ms = frame_model ? kReportLatencyMs : 0;
    device->flash_write_ms = flash_ms;
    backend->addDevice(device);
    HidDeviceControl hid(SimDfuDevice::DEFAULT_VID, SimDfuDevice::DEFAULT_PID, QStringLiteral("&MI_02"),
                         backend);
    hid.findUsbDevice();
    hid.setSelectIndexDevice(0);
    DfuProgram program;
    program.setAndCheckProgramDatas(image);
    DfuUpdateEngine engine(&hid, &program);
    engine.device_buff_size = buff;
    engine.dld_completed_mode = 1;
    bool result = false;
    QObject::connect(&engine, &DfuUpdateEngine::update_overed, [&](bool ok) { result = ok; });
    engine.startUpdate();
    engine.waitWorker();
    QCoreApplication::processEvents();
    return {result && device->receivedImage() == image, engine.lastTransferNs(),
            int(device->sectorReports().size()), device->transferTimes()};
}

double rate(qint64 bytes, qint64 ns) {
    return ns > 0 ? bytes * 1e9 / double(ns) : 0.0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
#ifdef __linux__
    // The frame model is made of timed waits inside the simulated device;
    // the default 50 us timer slack would add to every handshake. Threads
    // inherit the slack, the engine's worker included.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    if (argc > 1)
        kReportLatencyMs = QByteArray(argv[1]).toInt();
    const bool model_only = argc > 2;
    const QByteArray image = buildDfuImageOfSize(kImageSize);
    const int packets = (kImageSize + 61) / 62;
    bool all_ok = true;

    std::printf("image %d bytes, %d packets of at most 62 bytes\n\n", kImageSize, packets);
    std::printf("(a) no device latency, best of 5\n");
    std::printf("%8s %8s %14s %8s\n", "buffer", "reports", "bytes/s", ">=5MB/s");
    for (int buff : {128, 256, 512, 1024}) {
        if (model_only)
            break;
        std::vector<qint64> times;
        Run r;
        for (int i = 0; i < 5; ++i) {
            r = download(image, buff, false, 0);
            all_ok = all_ok && r.ok;
            times.push_back(r.ns);
        }
        const double bps = rate(kImageSize, *std::min_element(times.begin(), times.end()));
        std::printf("%8d %8d %14.0f %8s\n", buff, r.reports, bps, bps >= 5e6 ? "yes" : "NO");
    }

    std::printf("\n(b) 1 ms frame model, sector report latency %d ms\n", kReportLatencyMs);
    std::printf("%8s %6s %8s %12s %12s %8s\n", "buffer", "flash", "reports", "bytes/s", "model", "of model");
    struct Case {
        int buff;
        int flash;
    };
    for (Case c : {Case{128, 0}, Case{256, 0}, Case{512, 0}, Case{1024, 0}, Case{256, 2}}) {
        const Run r = download(image, c.buff, true, c.flash);
        all_ok = all_ok && r.ok;
        const double frames = packets + r.reports * double(kReportLatencyMs - 1 + c.flash);
        const double model = kImageSize * 1000.0 / frames;
        const double bps = rate(kImageSize, r.ns);
        std::printf("%8d %4dms %8d %12.0f %12.0f %7.1f%%", c.buff, c.flash, r.reports, bps, model,
                    100.0 * bps / model);
        // Where the time went: packet gaps after a plain packet and after a
        // packet that awaited a sector report.
        double plain = 0, handshake = 0;
        int n_plain = 0, n_hand = 0;
        for (int i = 0; i + 1 < r.times.size(); ++i) {
            const qint64 end = qint64(i + 1) * 62;
            const bool awaits = end / c.buff > qint64(i) * 62 / c.buff;
            const double gap = (r.times[i + 1] - r.times[i]) / 1e6;
            (awaits ? handshake : plain) += gap;
            (awaits ? n_hand : n_plain) += 1;
        }
        std::printf("   gaps: plain %.3f ms, handshake %.3f ms\n", n_plain ? plain / n_plain : 0.0,
                    n_hand ? handshake / n_hand : 0.0);
    }
    std::printf("\n%s\n", all_ok ? "all downloads verified" : "SOME DOWNLOAD FAILED");
    return all_ok ? 0 : 1;
}

/*
 * Loads the package carried at the end of the tool's own program file and drives the production
 * run over the boards it selects. pickBoards lists the matching HID devices and applies the
 * serial, location and count picks; run and dryRun add tellApart, and list queries versions
 * instead of flashing. run builds one Board per pick, each with its own HidDeviceControl,
 * DfuProgram and DfuUpdateEngine, and starts them all. It then pumps the Qt event loop so engine
 * signals update each Board through captured pointers. Afterwards it writes one result line and
 * one JSON record per board, drawing progress from the engines' byte counts in the meantime.
 */
#include "dfu_downloader/dfu_downloader.h"

#include "dfu/dfu_program.h"
#include "dfu/dfu_update_engine.h"
#include "dfu/dfu_usb_com.h"
#include "fun/fun.h"
#include "serial_port/hid_device_control.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace {

// A package never comes near this; it only bounds what is read.
constexpr qint64 kOwnFileLimit = 512LL << 20;
// Progress is redrawn at most this often.
constexpr int kProgressEveryMs = 250;
// How long list waits for each version reply.
constexpr int kVersionReplyMs = 200;

// Turns engine log HTML into plain text: <br> becomes a newline and other tags are dropped.
// Entities are then decoded with &amp; last, so "&amp;lt;" ends as "&lt;" rather than "<".
QString plainText(const QString& html) {
    QString text = html;
    text.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

QString orDash(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// "SERIAL LOCATION PATH": how result lines name a board.
QString boardLabel(const HidDeviceInfo& info) {
    return orDash(info.serial_number) + QLatin1Char(' ') + orDash(info.location) + QLatin1Char(' ') +
           info.path;
}

// Shows the IDs in 4-digit uppercase hex: a VID of 0x1A shows as 001A.
QString idsText(const DfuPackageSettings& s) {
    return QStringLiteral("VID %1 PID %2 filter \"%3\"")
        .arg(QString::number(s.usb_vid, 16).rightJustified(4, QLatin1Char('0')).toUpper(),
             QString::number(s.usb_pid, 16).rightJustified(4, QLatin1Char('0')).toUpper(), s.usb_filter);
}

} // namespace

// Each step returns at its first failure with error set; ok is set only after the read, the parse
// and the image check all pass.
DfuDownloaderPackage loadDownloaderPackage(const QString& exe_path) {
    DfuDownloaderPackage p;
    FileReadResult own = Fun::readRegularFile(exe_path, kOwnFileLimit);
    if (!own.ok) {
        p.error = QStringLiteral("cannot read %1").arg(exe_path);
        return p;
    }
    // Moved in: the image is unscrambled in the file's own buffer.
    p.contents = DfuPackage::parsePackage(std::move(own.data));
    if (!p.contents.ok) {
        p.error = p.contents.error;
        return p;
    }
    // The image checks alone: whoever flashes it loads it into its own
    // DfuProgram (and its CRC) then.
    if (DfuProgram::checkImage(p.contents.image).fail != DfuProgram::CheckFail::None) {
        p.error = QStringLiteral("the firmware image in the package fails its checks");
        return p;
    }
    p.ok = true;
    return p;
}

// Used when no package supplies settings; the other fields keep their DfuPackageSettings defaults.
DfuPackageSettings defaultDownloaderSettings() {
    DfuPackageSettings s;
    s.usb_vid = 0x046D;
    s.usb_pid = 0xC077;
    s.usb_filter = QStringLiteral("&MI_02");
    return s;
}

// Returns an empty string when setVersionDatas rejects the bytes, and callers treat that as no
// version.
QString dfuVersionText(const QByteArray& version) {
    DfuProgramHeadVersion v;
    if (!v.setVersionDatas(version))
        return QString();
    return QStringLiteral("%1.%2.%3+%4")
        .arg(v.iv_major)
        .arg(v.iv_minor)
        .arg(v.iv_revision)
        .arg(v.iv_build_num);
}

// Holds everything one board's flash needs. It lives in a unique_ptr, so the raw pointer the
// engine's signal handlers capture stays valid while boards grows.
struct DfuProductionRun::Board {
    HidDeviceInfo info;
    HidTrack track;
    std::unique_ptr<HidDeviceControl> hid;
    DfuProgram program;
    std::unique_ptr<DfuUpdateEngine> engine;
    int result = -1; // -1 running, 0 failed, 1 confirmed
    QString reason;  // when failed before the engine could say
    // Started when run begins this board; seconds freezes its reading when the engine reports its
    // end.
    QElapsedTimer clock;
    double seconds = 0;
    // The last progress quarter printed, 0 to 4, used only when progress is not drawn in place.
    int quarter_shown = 0;

    // Selects this board in its own link: by its path, else, once it came
    // back under a new one, by what tells it from the others.
    bool select() {
        // Refreshes the link's device list first, since the board's path can change across its
        // restart.
        hid->findUsbDevice();
        const QList<HidDeviceInfo>& listed = hid->list_ctrl.deviceInfos();
        for (int i = 0; i < listed.size(); ++i) {
            if (listed[i].path == info.path) {
                hid->setSelectIndexDevice(i);
                return true;
            }
        }
        // Skipped when the track has nothing distinguishing, so such a board is only ever found by
        // its old path.
        for (int i = 0; i < listed.size() && track.by != HidTrack::None; ++i) {
            if (track.matches(listed[i])) {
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
    // Every engine is reset, for all boards, before the vector frees any Board, so no worker still
    // runs while another board's link or program is torn down.
    for (auto& b : boards)
        b->engine.reset(); // joins its worker before the link goes
}

void DfuProductionRun::say(const std::function<void(const QString&)>& to, const QString& line) const {
    if (to)
        to(line);
}

bool DfuProductionRun::pickBoards(QList<HidDeviceInfo>* all, QList<int>* picked, int* code) {
    const DfuPackageSettings& s = package.settings;
    HidDeviceControl lister(quint16(s.usb_vid), quint16(s.usb_pid), s.usb_filter, backend);
    lister.findUsbDevice();
    *all = lister.list_ctrl.deviceInfos();
    *code = EXIT_NO_BOARD;
    // code already holds EXIT_NO_BOARD here, so every refusal below returns it without setting it
    // again; only the final success sets EXIT_OK.
    if (all->isEmpty()) {
        say(error, QStringLiteral("no board matches %1").arg(idsText(s)));
        return false;
    }
    // A board asked for by name that is not there is an error, not a skip.
    for (const QString& sn : pick.serials) {
        if (std::none_of(all->begin(), all->end(),
                         [&](const HidDeviceInfo& d) { return d.serial_number == sn; })) {
            say(error, QStringLiteral("no matching board has serial number %1").arg(sn));
            return false;
        }
    }
    for (const QString& loc : pick.locations) {
        if (std::none_of(all->begin(), all->end(),
                         [&](const HidDeviceInfo& d) { return d.location == loc; })) {
            say(error, QStringLiteral("no matching board is at USB location %1").arg(loc));
            return false;
        }
    }
    // A board is taken only when it passes both filters. With serials {A} and locations {1-2},
    // boards A at 1-3 and B at 1-2 each pass the presence checks above, yet neither is taken and
    // the empty check refuses.
    picked->clear();
    for (int i = 0; i < all->size(); ++i) {
        const HidDeviceInfo& d = all->at(i);
        if ((pick.serials.isEmpty() || pick.serials.contains(d.serial_number)) &&
            (pick.locations.isEmpty() || pick.locations.contains(d.location)))
            picked->append(i);
    }
    // Built before the empty check but used only by the count message.
    QStringList names;
    for (int i : *picked)
        names << QStringLiteral("  ") + hidDeviceListText(all->at(i));
    if (picked->isEmpty()) {
        say(error, QStringLiteral("no matching board has the serial number and USB location asked for"));
        return false;
    }
    // An expect of -1 means no count check; 0 can never match, since an empty pick was refused
    // just above.
    if (pick.expect >= 0 && picked->size() != pick.expect) {
        say(error, QStringLiteral("expected %1 board(s), found %2:\n%3")
                       .arg(pick.expect)
                       .arg(picked->size())
                       .arg(names.join(QLatin1Char('\n'))));
        return false;
    }
    *code = EXIT_OK;
    return true;
}

std::unique_ptr<DfuProductionRun::Board> DfuProductionRun::makeBoard(const QList<HidDeviceInfo>& all,
                                                                     int index) {
    const DfuPackageSettings& s = package.settings;
    auto b = std::make_unique<Board>();
    b->info = all[index];
    b->track = hidTrackOf(all, index);
    b->hid =
        std::make_unique<HidDeviceControl>(quint16(s.usb_vid), quint16(s.usb_pid), s.usb_filter, backend);
    // Each board has its own DfuProgram, whose file_datas_size and file_datas_crc32 the progress
    // display and the records read.
    b->program.setAndCheckProgramDatas(package.image);
    b->engine = std::make_unique<DfuUpdateEngine>(b->hid.get(), &b->program);
    DfuUpdateEngine* e = b->engine.get();
    // A size of 0, a negative size or one above 1024 falls back to 128; trans_wait is clamped, so
    // 1500 becomes 1000 and -5 becomes 0.
    e->device_buff_size = s.device_buff_size > 0 && s.device_buff_size <= 1024 ? s.device_buff_size : 128;
    e->trans_wait = qBound(0, s.trans_wait, 1000);
    e->dld_completed_mode = 0;
    e->track = b->track;
    e->read_versions_first = true;
    // Captured raw: the handlers use this as their context, so they are disconnected when the run
    // is destroyed, and the engine never outlives the Board that owns it.
    Board* raw = b.get();
    // Records the outcome and freezes the board's elapsed time, which run reads after its loop.
    connect(e, &DfuUpdateEngine::update_overed, this, [raw](bool ok) {
        raw->result = ok ? 1 : 0;
        raw->seconds = raw->clock.nsecsElapsed() / 1e9;
    });
    // Re-selects the board, by path or by its track, before letting the engine go on, so the
    // engine continues with whatever device select left selected.
    connect(e, &DfuUpdateEngine::device_find, this, [raw] {
        raw->select();
        raw->engine->deviceFindDone();
    });
    // Log lines carry the serial and location only, without the path that boardLabel adds.
    const QString name = orDash(b->info.serial_number) + QLatin1Char(' ') + orDash(b->info.location);
    connect(e, &DfuUpdateEngine::log_view_updated, this, [this, name](const QString& html, bool) {
        if (log && !html.isEmpty())
            log(name + QStringLiteral(": ") + plainText(html));
    });
    return b;
}

QJsonObject DfuProductionRun::record(const HidDeviceInfo& info) const {
    QJsonObject r;
    r[QStringLiteral("serial")] = info.serial_number;
    r[QStringLiteral("location")] = info.location;
    r[QStringLiteral("product")] = info.product;
    r[QStringLiteral("path")] = info.path;
    return r;
}

int DfuProductionRun::run(int timeout_ms) {
    board_records.clear();
    QList<HidDeviceInfo> all;
    QList<int> picked;
    int code = EXIT_OK;
    if (!pickFlashBoards(&all, &picked, &code))
        return code;
    for (int i : picked)
        boards.push_back(makeBoard(all, i));
    // Each clock starts before selection, so a board's seconds include finding it. A board that
    // cannot be selected or started is marked failed at once with its own reason.
    for (auto& b : boards) {
        b->clock.start();
        if (!b->select()) {
            b->result = 0;
            b->reason = QStringLiteral("gone before the start");
        } else if (!b->engine->startUpdate()) {
            b->result = 0;
            b->reason = QStringLiteral("could not start");
        }
    }
    QElapsedTimer waited, shown;
    waited.start();
    shown.start();
    // A board counts as running until it has a result and its engine's worker has stopped, so the
    // loop also waits for the workers of boards that already reported.
    const auto running = [this] {
        for (auto& b : boards) {
            if (b->result < 0 || b->engine->isWorkerRunning())
                return true;
        }
        return false;
    };
    // Each pass processes events for up to 20 ms, which is where the engines' signals reach the
    // handlers set up in makeBoard; timeout_ms counts from after all boards were started.
    while (running() && waited.elapsed() < timeout_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (shown.elapsed() >= kProgressEveryMs) {
            showProgress(false);
            shown.restart();
        }
    }
    // One last redraw, so the in-place display ends on each board's final state.
    showProgress(true);
    bool all_ok = true;
    for (auto& b : boards) {
        const DfuRunReport rep = b->engine->lastReport();
        // The run's own reason comes first, else the engine's. A board with no result gets a
        // timeout message instead (timeout_ms 90500 gives "no result within 90 s"), and "failed"
        // fills any reason still empty.
        QString reason = b->reason.isEmpty() ? rep.reason : b->reason;
        if (b->result < 0)
            reason = QStringLiteral("no result within %1 s").arg(timeout_ms / 1000);
        if (b->result != 1 && reason.isEmpty())
            reason = QStringLiteral("failed");
        const bool ok = b->result == 1;
        all_ok = all_ok && ok;
        // A board still running is timed up to now instead of using the frozen value.
        const double seconds = b->result < 0 ? b->clock.nsecsElapsed() / 1e9 : b->seconds;
        say(output, boardLabel(b->info) + (ok ? QStringLiteral(": OK %1 bytes in %2 s, version %3")
                                                    .arg(rep.bytes_sent)
                                                    .arg(seconds, 0, 'f', 2)
                                                    .arg(dfuVersionText(rep.version_after))
                                              : QStringLiteral(": FAIL: ") + reason));
        QJsonObject r = record(b->info);
        r[QStringLiteral("controller_before")] = dfuVersionText(rep.version_before[0]);
        r[QStringLiteral("version_before")] = dfuVersionText(rep.version_before[1]);
        r[QStringLiteral("version_after")] = dfuVersionText(rep.version_after);
        r[QStringLiteral("bytes")] = double(rep.bytes_sent);
        // The CRC is written as 0x plus 8 zero-padded uppercase hex digits.
        r[QStringLiteral("crc32")] = QString::asprintf("0x%.8X", unsigned(b->program.file_datas_crc32));
        r[QStringLiteral("seconds")] = seconds;
        r[QStringLiteral("result")] = ok ? QStringLiteral("OK") : QStringLiteral("FAIL");
        r[QStringLiteral("reason")] = ok ? QString() : reason;
        board_records.append(r);
    }
    return all_ok ? EXIT_OK : EXIT_BOARD_FAILED;
}

void DfuProductionRun::showProgress(bool final) {
    if (!progress)
        return;
    QString text;
    // In place, the cursor first moves up over the lines drawn last time so this block overwrites
    // them; each line is then cleared with \r ESC[K before it is redrawn.
    if (progress_in_place && progress_lines_shown > 0)
        text += QStringLiteral("\033[%1A").arg(progress_lines_shown);
    for (auto& b : boards) {
        // The size is at least 1, so an empty program cannot divide by zero: 300 of 1200 bytes
        // gives 25 %.
        const qint64 size = qMax<qint64>(1, b->program.file_datas_size);
        const qint64 bytes = b->engine->bytes_sent;
        const int percent = int(bytes * 100 / size);
        QString state = QStringLiteral("%1 % %2/%3 bytes").arg(percent, 3).arg(bytes).arg(size);
        // A board with every byte sent but no result yet shows as restarting.
        if (b->result >= 0)
            state += b->result == 1 ? QStringLiteral(", confirmed") : QStringLiteral(", failed");
        else if (bytes == size)
            state += QStringLiteral(", restarting");
        const QString line = orDash(b->info.serial_number) + QLatin1Char(' ') + orDash(b->info.location) +
                             QStringLiteral(": ") + state;
        if (progress_in_place) {
            text += QStringLiteral("\r\033[K") + line + QLatin1Char('\n');
        } else if (percent / 25 > b->quarter_shown && !final) {
            b->quarter_shown = percent / 25;
            text += line + QLatin1Char('\n');
        }
    }
    // Remembered so the next in-place call knows how many lines to move up.
    if (progress_in_place)
        progress_lines_shown = int(boards.size());
    if (!text.isEmpty())
        progress(text);
}

// Returns the usage code when boards cannot be told apart, and pickBoards' own code otherwise.
bool DfuProductionRun::pickFlashBoards(QList<HidDeviceInfo>* all, QList<int>* picked, int* code) {
    if (!pickBoards(all, picked, code))
        return false;
    if (tellApart(*all, *picked))
        return true;
    *code = EXIT_USAGE;
    return false;
}

bool DfuProductionRun::tellApart(const QList<HidDeviceInfo>& all, const QList<int>& picked) const {
    // The restart gives every board a new path: each must be found again by
    // something no other matching board shares.
    QStringList twins;
    // With a single matching board nothing needs telling apart; otherwise the track is built
    // against all matching boards, not only the picked ones.
    for (int i : picked) {
        if (all.size() > 1 && hidTrackOf(all, i).by == HidTrack::None)
            twins << QStringLiteral("  ") + hidDeviceListText(all[i]);
    }
    if (!twins.isEmpty()) {
        say(error, QStringLiteral("these boards cannot be told apart after their restart (same serial number "
                                  "and no distinct USB location); flash them one at a time or pick others "
                                  "with --serial/--location:\n") +
                       twins.join(QLatin1Char('\n')));
        return false;
    }
    return true;
}

int DfuProductionRun::dryRun() {
    board_records.clear();
    QList<HidDeviceInfo> all;
    QList<int> picked;
    int code = EXIT_OK;
    if (!pickFlashBoards(&all, &picked, &code))
        return code;
    // Uses the same picks and refusals as run, but no link is opened; each line names what the
    // board would be followed by after its restart.
    for (int i : picked) {
        say(output, QStringLiteral("would flash ") + boardLabel(all[i]) + QStringLiteral(" (") +
                        all[i].displayName() + QStringLiteral(", followed by ") +
                        hidTrackOf(all, i).describe() + QLatin1Char(')'));
        QJsonObject r = record(all[i]);
        r[QStringLiteral("result")] = QStringLiteral("would flash");
        board_records.append(r);
    }
    return EXIT_OK;
}

int DfuProductionRun::list() {
    board_records.clear();
    QList<HidDeviceInfo> all;
    QList<int> picked;
    int code = EXIT_OK;
    if (!pickBoards(&all, &picked, &code)) {
        // An empty bench is a listing too; a board asked for and absent is not.
        const bool asked = !pick.serials.isEmpty() || !pick.locations.isEmpty() || pick.expect >= 0;
        // With no board present and no pick this gives EXIT_OK; the same bench with a serial asked
        // for gives EXIT_NO_BOARD.
        return all.isEmpty() && !asked ? EXIT_OK : code;
    }
    const DfuPackageSettings& s = package.settings;
    for (int i : picked) {
        const HidDeviceInfo& d = all[i];
        // A fresh link per board, opened by path; a board that fails to open gets no versions and
        // prints "(no version answer)".
        HidDeviceControl link(quint16(s.usb_vid), quint16(s.usb_pid), s.usb_filter, backend);
        QString versions[2];
        if (link.dev_ctrl.open(d.path)) {
            for (int area : {int(DfuUsbCom::CONTROLLER_AREA), int(DfuUsbCom::APP_AREA)}) {
                // Drops pending input so a late reply to an earlier query is not taken for this
                // one.
                link.dev_ctrl.clear_input(0);
                const HidReadResult r =
                    link.send_and_read(DfuUsbCom::getGetVersionCmd(area), kVersionReplyMs);
                // Any read status other than OK is turned into an empty reply, which the check
                // rejects, leaving that version empty.
                const auto [ok, v] = DfuUsbCom::checkGetVersionReport(
                    r.status == HidDeviceControl::kReplyOk ? r.data : QByteArray(), area);
                versions[area == DfuUsbCom::CONTROLLER_AREA ? 0 : 1] = ok ? dfuVersionText(v) : QString();
            }
            link.close_device();
        }
        const bool any = !versions[0].isEmpty() || !versions[1].isEmpty();
        say(output,
            hidDeviceListText(d) +
                (any ? QStringLiteral("   controller %1 app %2").arg(orDash(versions[0]), orDash(versions[1]))
                     : QStringLiteral("   (no version answer)")));
        QJsonObject r = record(d);
        r[QStringLiteral("controller_version")] = versions[0];
        r[QStringLiteral("version")] = versions[1];
        board_records.append(r);
    }
    return EXIT_OK;
}

/*
 * Assembles the rig in dependency order: the board joins the backend, the HID link lists and
 * selects it, the optional image is checked into program, and the engine is built on raw pointers
 * to the link and program. The engine's signals feed the collector members. runDownload and
 * runFunction start an operation, then pump events through waitWorker until the worker ends.
 */
#include "dfu_engine_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

DfuEngineFixture::DfuEngineFixture(const QByteArray& image, int buff_size)
    : backend(std::make_shared<SimHidBackend>()), device(std::make_shared<SimDfuDevice>()) {
    device->buff_size = buff_size;
    device->restart_gone_ms = 150;
    backend->addDevice(device);
    hid = std::make_unique<HidDeviceControl>(SimDfuDevice::DEFAULT_VID, SimDfuDevice::DEFAULT_PID,
                                             QStringLiteral("&MI_02"), backend);
    hid->findUsbDevice();
    hid->setSelectIndexDevice(0);
    if (!image.isEmpty())
        program.setAndCheckProgramDatas(image);
    engine = std::make_unique<DfuUpdateEngine>(hid.get(), &program);
    engine->device_buff_size = buff_size;
    connect(engine.get(), &DfuUpdateEngine::log_view_updated, this, [this](const QString& html, bool clear) {
        if (clear)
            log.clear();
        log << plainText(html);
    });
    connect(engine.get(), &DfuUpdateEngine::progress_updated, this, [this](int v) { progress << v; });
    connect(engine.get(), &DfuUpdateEngine::update_overed, this, [this](bool ok) {
        overed << ok;
        // The fixture logs the result line itself, after the outcome is recorded.
        engine->logUpdateResult(ok);
    });
    connect(engine.get(), &DfuUpdateEngine::fun_run_overed, this, [this] { ++fun_overed; });
    // The tab lists again and keeps the chosen device when it is still there.
    connect(engine.get(), &DfuUpdateEngine::device_find, this, [this] {
        ++device_finds;
        const QString chosen = hid->selectedDeviceName();
        hid->findUsbDevice();
        hid->setSelectIndexDevice(hid->list_ctrl.getNameDeviceIndex(chosen));
        // The engine hears back only after the relist and reselection, so it continues with the
        // updated choice.
        engine->deviceFindDone();
    });
}

DfuEngineFixture::~DfuEngineFixture() {
    // The engine holds raw pointers to hid and program, so it is destroyed first, before any
    // member destructor runs.
    engine.reset();
}

QString DfuEngineFixture::plainText(const QString& html) {
    QString text = html;
    text.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    // Tags are removed before entities are decoded, and &amp; is decoded last: "&lt;b&gt;"
    // survives as the text "<b>", and "&amp;gt;" becomes "&gt;", not ">".
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

QStringList DfuEngineFixture::headings() const {
    QStringList out;
    // "3.Download" yields "Download"; lines without a leading number and dot are skipped.
    const QRegularExpression re(QStringLiteral("^\\d+\\.(.*)$"));
    for (const QString& line : log) {
        const auto m = re.match(line);
        if (m.hasMatch())
            out << m.captured(1);
    }
    return out;
}

bool DfuEngineFixture::waitWorker(int timeout_ms) {
    QElapsedTimer t;
    t.start();
    while (engine->isWorkerRunning() && t.elapsed() < timeout_ms) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    // The engine's own wait is called only once the worker has stopped, so a timeout never blocks
    // here.
    const bool done = !engine->isWorkerRunning();
    if (done)
        engine->waitWorker();
    QCoreApplication::processEvents();
    return done;
}

void DfuEngineFixture::processFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
}

bool DfuEngineFixture::runDownload(int timeout_ms) {
    // If the start is refused, nothing is waited for and false is returned.
    return engine->startUpdate() && waitWorker(timeout_ms);
}

bool DfuEngineFixture::runFunction(int cmd, int timeout_ms) {
    return engine->startFunction(cmd) && waitWorker(timeout_ms);
}

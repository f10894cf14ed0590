/*
 * Runs a packet error rate sweep on a std::thread for a window. start copies the options and board
 * choices into the worker. work opens both boards, runs RfPerSweep point after point and emits
 * pointStarted, pointDone and finished. Each board is either opened here as an RfCliHost or is a
 * host held open elsewhere, wrapped in a BorrowedHost that forwards bytes and records packets.
 * running and stop_flag are atomics shared by the caller's thread and the worker; the two captures
 * are filled by the worker.
 */
#include "rf_cli/rf_sweep_run.h"

#include "rf_cli/rf_cli_host.h"

namespace {

// A link held open by another host (the RF test tab), lent to the sweep:
// bytes go through the lender, packets into the sweep's capture, log
// entries nowhere (the sweep shows its points instead).
class BorrowedHost : public RfTestHost {
public:
    // Neither pointer is owned: the lender must stay open and the capture alive for the whole
    // sweep.
    BorrowedHost(RfTestHost* l, HciCapture* c) : lender(l), capture(c) {}
    void clearRxBuffer() override { lender->clearRxBuffer(); }
    bool sendData(const QByteArray& datas) override { return lender->sendData(datas); }
    RfReadResult readData(int dlen, double timeout_s) override { return lender->readData(dlen, timeout_s); }
    // The log and stop setters do nothing, so the lender's own log views and stop states are left
    // untouched by the sweep.
    void setToLogView(const QString&, int) override {}
    void setToTranLogView(const QString&, int) override {}
    void setStopTxTest(bool) override {}
    void setStopCarrierTest(bool) override {}
    void setRxStopTest(bool) override {}
    // The third argument is dropped; only the bytes and their direction go into the sweep's
    // capture.
    void captureHci(const QByteArray& packet, bool received, int) override {
        capture->append(packet, received);
    }

private:
    RfTestHost* lender;
    HciCapture* capture;
};

// One board's host for the whole sweep: opened by the worker, closed by it.
struct SweepBoard {
    std::unique_ptr<RfCliHost> own;
    std::unique_ptr<BorrowedHost> lent;
    RfPerBoard board;

    bool open(const RfSweepBoardChoice& c, const std::shared_ptr<HidBackend>& backend, HciCapture* capture,
              QString* error) {
        // The capture is cleared on every open, even one that then fails, so it holds only the
        // latest sweep's packets.
        capture->clear();
        if (c.borrowed) {
            lent = std::make_unique<BorrowedHost>(c.borrowed, capture);
            // A borrowed link is not opened here and always counts as opened; its lost check is
            // the lender's callback, which may be empty.
            board = {lent.get(), c.borrowed_lost, c.link.describe()};
            return true;
        }
        own = std::make_unique<RfCliHost>(backend);
        own->setCapture(capture);
        RfCliHost* host = own.get();
        // board is filled before open, so the lost check exists either way; the name is read again
        // after a successful open, in case opening changed it.
        board = {host, [host] { return host->isLost(); }, host->name()};
        if (own->open(c.link, error)) {
            board.name = host->name();
            return true;
        }
        return false;
    }
};

} // namespace

RfSweepRun::RfSweepRun(std::shared_ptr<HidBackend> b, QObject* parent)
    : QObject(parent), backend(std::move(b)) {
    // The registration lets RfPerPoint pass through queued signal connections to the receiver's
    // thread.
    qRegisterMetaType<RfPerPoint>("RfPerPoint");
}

RfSweepRun::~RfSweepRun() {
    // Raising the flag first makes runPoint return Stopped at its next wait slice, so join does
    // not wait out the whole sweep.
    stop();
    join();
}

void RfSweepRun::join() {
    if (worker.joinable())
        worker.join();
}

bool RfSweepRun::start(const RfCliOptions& options, const RfSweepBoardChoice& tx,
                       const RfSweepBoardChoice& rx) {
    // A start during a sweep is refused. After a finished sweep the old thread is joined before
    // the std::thread is replaced, since assigning to a joinable std::thread calls std::terminate.
    if (running.load())
        return false;
    join();
    // Cleared before the worker starts, so a stop left over from the previous sweep does not end
    // this one at once.
    stop_flag = false;
    running = true;
    // Options and choices are captured by value, so the caller's objects may go away once start
    // returns.
    worker = std::thread([this, options, tx, rx] { work(options, tx, rx); });
    return true;
}

void RfSweepRun::work(RfCliOptions options, RfSweepBoardChoice tx_choice, RfSweepBoardChoice rx_choice) {
    SweepBoard tx, rx;
    QString why;
    int end = static_cast<int>(RfPerSweep::End::Done);
    QStringList errors;
    // If the transmitter fails to open, the receiver is not opened; why holds the failing board's
    // message and the sweep ends as Lost.
    if (!tx.open(tx_choice, backend, &tx_capture, &why) || !rx.open(rx_choice, backend, &rx_capture, &why)) {
        end = static_cast<int>(RfPerSweep::End::Lost);
        errors << why;
    } else {
        RfPerSweep sweep(options, tx.board, rx.board);
        const QList<QPair<int, int>> points = RfPerSweep::points(options);
        for (int i = 0; i < points.size(); ++i) {
            Q_EMIT pointStarted(i, points.size(), points[i].first, points[i].second);
            RfPerPoint point;
            const RfPerSweep::End e =
                sweep.runPoint(points[i].first, points[i].second, stop_flag, &point, &errors);
            // Any point that is not Done ends the sweep, and that point gets no pointDone.
            if (e != RfPerSweep::End::Done) {
                end = static_cast<int>(e);
                break;
            }
            Q_EMIT pointDone(i, points.size(), point);
        }
    }
    // The hosts close here, on the thread that opened them.
    tx = SweepBoard();
    rx = SweepBoard();
    // running drops before finished is emitted, so a slot may start a new sweep at once; that
    // start joins this thread first.
    running = false;
    Q_EMIT finished(end, errors.join(QLatin1Char('\n')));
}

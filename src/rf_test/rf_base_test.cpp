/*
 * Runs HCI test steps for RF test runners. Each step is sent while holding the host's timed step
 * lock, then its reply is read and checked, and the command, bytes, reply and outcome go to the
 * host's logs and capture. Failures are counted, and the last failed step's name is kept for
 * reporting. Threads started through startWorker are marked thread-locally, so their lock and flag
 * waits can block until abort while the same waits on other threads stay bounded. One condition
 * variable with wait_mutex carries the abort, flag-clear and sleep wake-ups.
 */
#include "rf_test/rf_base_test.h"

#include "fun/fun.h"
#include "gol.h"
#include "language/languge.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>

namespace {

// Marks the runner's own worker threads, which may wait for the link as
// long as it takes; any other caller (the GUI thread's stops) must not.
thread_local bool tls_runner_worker = false;

// Capping each read at 0.1 s means abort is checked at least that often during a long reply wait.
constexpr double READ_SLICE_S = 0.1;

QString viewStr(int id) {
    // Returns an empty string when no language is loaded.
    return gol.language ? gol.language->getStr(id) : QString();
}

} // namespace

RfBaseTest::RfBaseTest(RfTestHost* h) : host(h) {}

RfBaseTest::~RfBaseTest() {
    // Derived destructors join first; this is the safety net for a runner
    // that never started a worker.
    joinWorkers();
}

RfStep RfBaseTest::commandStep(const QString& name, const HciCommand& cmd, int first,
                               QList<RfLogParam> params) {
    RfStep step;
    step.name = name;
    step.params = std::move(params);
    step.data = cmd.getCommandData();
    step.first = first;
    // The lambda captures cmd by reference, so the command must outlive the step. The expected
    // reply is compared when the check runs, not when the step is built.
    step.check = [&cmd](const QByteArray& rx, QString*) { return cmd.checkCmdReport(rx); };
    return step;
}

QString RfBaseTest::timeStamp() const {
    return Font::formatColor(QStringLiteral("[") + Fun::getNowTimeStr() + QStringLiteral("]"),
                             Rgb{150, 150, 150});
}

QString RfBaseTest::resultText(RfStepOutcome outcome) const {
    switch (outcome) {
    case RfStepOutcome::Success:
        return QStringLiteral(">>> ") + Font::formatColor(viewStr(RF_CMD_SUCCESS_STR), Rgb{0, 200, 0});
    case RfStepOutcome::SendFailed:
        return QStringLiteral(">>> ") + Font::formatColor(viewStr(RF_CMD_SEND_FAIL_STR), Rgb{200, 0, 0});
    case RfStepOutcome::ReplyFailed:
        return Font::formatColor(viewStr(RF_CMD_RPT_FAIL_STR), Rgb{200, 0, 0});
    case RfStepOutcome::NoReply:
        break;
    }
    // NoReply, and any value not listed above, reaches this timeout text.
    return QStringLiteral(">>> ") + Font::formatColor(viewStr(RF_CMD_TIMEOUT_NO_RPT_STR), Rgb{200, 127, 0});
}

void RfBaseTest::writeCommandEntry(const RfStep& step) {
    QString html = timeStamp() + QStringLiteral(" ") + Font::formatColor(step.name, Rgb{0, 0, 255});
    for (const RfLogParam& param : step.params)
        html += QStringLiteral("<br>>>> ") + Font::formatColor(param.text, param.color);
    host->setToLogView(html, step.first);
}

void RfBaseTest::writeSendEntry(const RfStep& step) {
    if (step.data.isEmpty())
        return;
    // Sent bytes go into the capture with received = false, and a step without data writes no send
    // entry at all.
    host->captureHci(step.data, false, step.first);
    host->setToTranLogView(timeStamp() + Font::formatColor(QStringLiteral("-&gt;:"), Rgb{255, 127, 0}) +
                               QStringLiteral(" ") +
                               Font::formatColor(Fun::getHexStr(step.data), Rgb{0, 0, 255}),
                           step.first);
}

void RfBaseTest::writeReceiveEntry(const QByteArray& rx) {
    host->captureHci(rx, true, 0);
    host->setToTranLogView(timeStamp() + Font::formatColor(QStringLiteral("&lt;-:"), rxArrowColor()) +
                               QStringLiteral(" ") + Font::formatColor(Fun::getHexStr(rx), Rgb{0, 205, 0}),
                           0);
}

void RfBaseTest::writeResultEntry(const RfStep&, RfStepOutcome outcome, const QString&) {
    host->setToLogView(resultText(outcome) + QStringLiteral("<br>"), 0);
}

bool RfBaseTest::lockStep(std::unique_lock<std::timed_mutex>& lock) const {
    // Threads other than workers get one bounded attempt of GUI_LOCK_WAIT_MS.
    if (!tls_runner_worker)
        return lock.try_lock_for(std::chrono::milliseconds(GUI_LOCK_WAIT_MS));
    // Workers retry in 50 ms slices, so an abort ends the wait within about 50 ms, and false comes
    // back only on abort.
    while (!isAborting()) {
        if (lock.try_lock_for(std::chrono::milliseconds(50)))
            return true;
    }
    return false;
}

RfReadResult RfBaseTest::readReply(int len, double timeout_s) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const double left = timeout_s - timer.elapsed() / 1000.0;
        // Example: with a 0.25 s timeout the reads ask for about 0.1 s, 0.1 s and then the
        // remaining 0.05 s. A negative remainder clamps to 0.
        const RfReadResult rx = host->readData(len, std::clamp(left, 0.0, READ_SLICE_S));
        if (rx.ok)
            return rx;
        if (isAborting() || timer.elapsed() / 1000.0 >= timeout_s)
            return {};
    }
}

RfStepOutcome RfBaseTest::runStep(const RfStep& step, bool no_reply) {
    std::unique_lock<std::timed_mutex> lock(host->commandStepLock(), std::defer_lock);
    bool sent = false;
    // If the lock is not taken, or an abort is pending, nothing is sent and the step ends as
    // SendFailed, yet the command and send entries are still written.
    if (lockStep(lock) && !isAborting()) {
        // Clearing after taking the lock drops stale bytes, so the read below sees only this
        // command's reply.
        host->clearRxBuffer();
        sent = host->sendData(step.data);
    }
    writeCommandEntry(step);
    writeSendEntry(step);
    RfStepOutcome outcome = RfStepOutcome::SendFailed;
    QString result_text;
    if (sent && no_reply) {
        // A step that expects no reply pauses 0.1 s instead, and an abort during that pause
        // reports NoReply.
        outcome = sleepFor(0.1) ? RfStepOutcome::Success : RfStepOutcome::NoReply;
    } else if (sent) {
        const RfReadResult rx = host->readData(step.reply_len, step.timeout_s);
        if (!rx.ok) {
            outcome = RfStepOutcome::NoReply;
        } else {
            writeReceiveEntry(rx.data);
            // A step without a check function counts any reply as ReplyFailed.
            const bool accepted = step.check ? step.check(rx.data, &result_text) : false;
            outcome = accepted ? RfStepOutcome::Success : RfStepOutcome::ReplyFailed;
        }
    }
    // The lock is held across the send and the read so no other step interleaves on the link, and
    // it is released before the result is logged.
    if (lock.owns_lock())
        lock.unlock();
    noteOutcome(step, outcome);
    writeResultEntry(step, outcome, result_text);
    return outcome;
}

void RfBaseTest::noteOutcome(const RfStep& step, RfStepOutcome outcome) {
    if (outcome == RfStepOutcome::Success)
        return;
    {
        std::lock_guard<std::mutex> guard(failure_mutex);
        last_failed_step = step.plainName();
    }
    last_failure = static_cast<int>(outcome);
    // Counts every non-success since the last resetOutcomes.
    ++failed_steps;
}

void RfBaseTest::resetOutcomes() {
    std::lock_guard<std::mutex> guard(failure_mutex);
    last_failed_step.clear();
    failed_steps = 0;
    last_failure = static_cast<int>(RfStepOutcome::Success);
}

QString RfBaseTest::lastFailedStep() const {
    std::lock_guard<std::mutex> guard(failure_mutex);
    return last_failed_step;
}

void RfBaseTest::startWorker(const QString& name, std::function<void()> body) {
    std::lock_guard<std::mutex> guard(worker_mutex);
    // Once aborting is set, no new worker starts: abortRunning clears it again, while joinWorkers
    // leaves it set.
    if (aborting)
        return;
    // Finished threads, for which wait(0) returns true, are pruned first, so the list does not
    // grow over repeated runs.
    workers.erase(std::remove_if(workers.begin(), workers.end(),
                                 [](const std::unique_ptr<QThread>& t) { return t->wait(0); }),
                  workers.end());
    std::unique_ptr<QThread> thread(QThread::create([body = std::move(body)] {
        // The flag is set inside the new thread before the body runs, so lockStep and waitWhile
        // inside the body take the unbounded worker paths.
        tls_runner_worker = true;
        body();
    }));
    thread->setObjectName(name);
    thread->start();
    workers.push_back(std::move(thread));
}

void RfBaseTest::setAborting(bool on) {
    {
        std::lock_guard<std::mutex> lock(wait_mutex);
        aborting = on;
    }
    // Notifying wakes every sleepFor and waitWhile, and their predicates then re-check isAborting.
    wait_cond.notify_all();
}

void RfBaseTest::joinWorkers() {
    // Abort is set before the join so that steps, sleeps and flag waits in the workers return and
    // the join can finish. It stays set afterwards.
    setAborting(true);
    std::lock_guard<std::mutex> guard(worker_mutex);
    for (auto& thread : workers)
        thread->wait();
    workers.clear();
}

void RfBaseTest::abortRunning() {
    // Holding worker_mutex through the join keeps startWorker from adding a thread mid-abort, and
    // aborting is cleared at the end so later runs can start.
    std::lock_guard<std::mutex> guard(worker_mutex);
    setAborting(true);
    for (auto& thread : workers)
        thread->wait();
    workers.clear();
    setAborting(false);
}

void RfBaseTest::clearFlag(std::atomic<bool>& flag) {
    {
        std::lock_guard<std::mutex> lock(wait_mutex);
        // Clearing the flag under wait_mutex means a waiter cannot test the predicate and then
        // sleep past this notify.
        flag = false;
    }
    wait_cond.notify_all();
}

void RfBaseTest::waitWhile(const std::atomic<bool>& flag) {
    const auto done = [&] { return !flag.load() || isAborting(); };
    std::unique_lock<std::mutex> lock(wait_mutex);
    if (tls_runner_worker) {
        // Woken by clearFlag; the slice only bounds a flag cleared some
        // other way.
        while (!wait_cond.wait_for(lock, std::chrono::milliseconds(100), done)) {
        }
        return;
    }
    // A stop on the GUI thread gives the runner's step a few seconds; a
    // step that holds on longer (a link that never goes quiet) is cut
    // short, so the window never freezes for long.
    if (wait_cond.wait_for(lock, std::chrono::milliseconds(GUI_LOCK_WAIT_MS), done))
        return;
    lock.unlock();
    // After GUI_LOCK_WAIT_MS with the flag still set, every worker is aborted and joined, and
    // aborting is then cleared.
    abortRunning();
}

bool RfBaseTest::sleepFor(double seconds) const {
    std::unique_lock<std::mutex> lock(wait_mutex);
    const auto span = std::chrono::duration<double>(std::max(0.0, seconds));
    // Returns true when the full time passed and false when an abort came first. Because the
    // predicate is checked before waiting, an abort that is already set, or a zero or negative
    // time, returns at once.
    return !wait_cond.wait_for(lock, span, [this] { return isAborting(); });
}

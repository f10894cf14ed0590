#pragma once
#include "res/font.h"
#include "rf_test/hci_command.h"
#include "rf_test/rf_test_host.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// How a command step ended.
enum class RfStepOutcome { Success, SendFailed, NoReply, ReplyFailed };

// One parameter line of a command entry: text and its colour.
struct RfLogParam {
    QString text;
    Rgb color;
};

// What a command step sends and how it is logged.
struct RfStep {
    QString name;             // "[Reset Command]"
    QList<RfLogParam> params; // parameter lines of the command entry
    QByteArray data;          // packet bytes; empty sends nothing
    int reply_len = 7;        // bytes of the expected reply
    double timeout_s = 1.0;   // reply time-out
    int first = 0;            // 1 empties the logs with this step
    // Checks a complete reply; may set the step's result text (receiver).
    std::function<bool(const QByteArray& reply, QString* result_text)> check;

    // The name without its brackets, for the receiver's result entries.
    QString plainName() const { return name.mid(1, name.size() - 2); }
};

// Shared machinery of the three runners: the command step with its log
// entries, the one-at-a-time lock on the host's link, and the worker threads,
// which are all joined before the runner goes away.
class RfBaseTest {
public:
    explicit RfBaseTest(RfTestHost* host);
    virtual ~RfBaseTest();
    RfBaseTest(const RfBaseTest&) = delete;
    RfBaseTest& operator=(const RfBaseTest&) = delete;

    bool isStartRunning() const { return start_running.load(); }

    // Steps that did not succeed since the last resetOutcomes, and the
    // outcome of the latest of them (Success when none failed). Callers that
    // must tell a failed test from a passed one (the command-line program)
    // read them after the test ended.
    int failedSteps() const { return failed_steps.load(); }
    RfStepOutcome lastFailure() const { return static_cast<RfStepOutcome>(last_failure.load()); }
    void resetOutcomes();
    // Plain name of the step that failed last ("LE Test End Command").
    QString lastFailedStep() const;

    // Cuts short whatever the runner's workers are doing (a reply read, the
    // wait for a counted test's end report) and joins them, so that a test
    // cut off by a closed link cannot hold the link for the next one. The
    // runner keeps its parameters and can be started again. GUI thread.
    void abortRunning();

    // Longest time a stop on the GUI thread waits for a runner's step to
    // leave the link: for its own runner's start sequence before it aborts
    // it, for another runner's step before it gives up with a failed send.
    static constexpr int GUI_LOCK_WAIT_MS = 3000;

protected:
    // The receive arrow's colour differs between runners.
    virtual Rgb rxArrowColor() const { return Rgb{0, 205, 0}; }
    // Writes the outcome; the receiver runner overrides it.
    virtual void writeResultEntry(const RfStep& step, RfStepOutcome outcome, const QString& result_text);
    virtual void writeCommandEntry(const RfStep& step);

    // A step whose reply is the plain command-complete report of cmd. The
    // check refers to cmd, which must outlive the step (the runners' own
    // command members do).
    static RfStep commandStep(const QString& name, const HciCommand& cmd, int first = 0,
                              QList<RfLogParam> params = {});
    // Runs one command step under the host's step lock. no_reply skips the
    // read (device-no-reply mode).
    RfStepOutcome runStep(const RfStep& step, bool no_reply);
    // Counts a step's outcome for failedSteps and lastFailure.
    void noteOutcome(const RfStep& step, RfStepOutcome outcome);
    // Waits for a reply that the device sends on its own, in short reads so
    // that a runner being destroyed does not sit out a long wait. (A command
    // step reads its reply in one read: its time-out is at most 2 s.)
    RfReadResult readReply(int len, double timeout_s);

    // Starts a named worker; finished workers are reaped first.
    void startWorker(const QString& name, std::function<void()> body);
    // Stops all workers: pending and future steps fail fast, then joins.
    // Every derived destructor calls it before its command objects die.
    void joinWorkers();
    // Waits while flag is set (or until the runner is going away), woken by
    // clearFlag. Off the runner's own workers (a stop on the GUI thread) it
    // waits at most GUI_LOCK_WAIT_MS, then aborts the workers.
    void waitWhile(const std::atomic<bool>& flag);
    // Clears a flag that waitWhile may be waiting on, and wakes it.
    void clearFlag(std::atomic<bool>& flag);
    // Sleeps, woken early when the runner is going away (then false).
    bool sleepFor(double seconds) const;
    bool isAborting() const { return aborting.load(); }

    QString timeStamp() const;
    QString resultText(RfStepOutcome outcome) const;
    void writeSendEntry(const RfStep& step);
    void writeReceiveEntry(const QByteArray& rx);

    RfTestHost* host;
    std::atomic<bool> start_running{false};
    std::atomic<bool> dev_no_reply{false};

    // Takes the host's step lock: workers wait until it is free (or the
    // runner goes away), other threads at most GUI_LOCK_WAIT_MS.
    bool lockStep(std::unique_lock<std::timed_mutex>& lock) const;

private:
    void setAborting(bool on);

    std::atomic<bool> aborting{false};
    // Wakes waitWhile and sleepFor: flags cleared and aborts are changed
    // under this lock, so no wake-up is lost.
    mutable std::mutex wait_mutex;
    mutable std::condition_variable wait_cond;
    std::atomic<int> failed_steps{0};
    std::atomic<int> last_failure{static_cast<int>(RfStepOutcome::Success)};
    mutable std::mutex failure_mutex;
    QString last_failed_step;
    std::mutex worker_mutex;
    std::vector<std::unique_ptr<QThread>> workers;
};

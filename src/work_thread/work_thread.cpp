/*
 * Runs a target function again and again on a QThread, sleeping wait_ms seconds between passes.
 * One mutex guards the running and stopping flags, and one condition variable wakes both a paused
 * loop and a sleep, so resume and stop take effect at once. The base loop blocks while paused; the
 * start-stop variant ignores pausing and ends only when stopping is set. Exceptions from the
 * target are swallowed, so one failed pass does not end the loop.
 */
#include "work_thread/work_thread.h"

#include <chrono>
#include <cstdio>

WorkThread::WorkThread(std::function<void()> t, const QString& name, double wait)
    : target(std::move(t)), wait_ms(wait) {
    if (!name.isEmpty())
        setObjectName(name);
}

WorkThread::~WorkThread() {
    stopAndJoin();
}

void WorkThread::pause() {
    std::lock_guard<std::mutex> lock(mutex);
    running = false;
}

void WorkThread::resume() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        running = true;
    }
    cond.notify_all();
}

bool WorkThread::isRunningFlag() const {
    std::lock_guard<std::mutex> lock(mutex);
    return running;
}

void WorkThread::stopAndJoin() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    cond.notify_all();
    if (isRunning())
        wait();
}

bool WorkThread::waitRunningOrStop() {
    std::unique_lock<std::mutex> lock(mutex);
    // Either flag wakes this wait, and a stop wins over running, so a paused thread exits instead
    // of making another pass.
    cond.wait(lock, [this] { return running || stopping; });
    return !stopping;
}

void WorkThread::sleepPass(double seconds) {
    std::unique_lock<std::mutex> lock(mutex);
    // Only stopping ends the sleep early; a pause or resume during the sleep does not shorten it.
    cond.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping; });
}

void WorkThread::run() {
    const double wait = wait_ms; // read once: setWaitTime on a started thread changes nothing
    while (waitRunningOrStop()) {
        if (target) {
            try {
                target();
            } catch (...) {
            }
        }
        sleepPass(wait);
    }
}

WorkStartStopThread::WorkStartStopThread(std::function<void()> t, const QString& name, double wait)
    : WorkThread(std::move(t), name, wait) {}

void WorkStartStopThread::stop() {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
    cond.notify_all();
}

void WorkStartStopThread::run() {
    const double wait = wait_ms;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping)
                break;
        }
        if (target) {
            try {
                target();
            } catch (...) {
            }
        }
        sleepPass(wait);
    }
    std::puts("run over");
    std::fflush(stdout);
}

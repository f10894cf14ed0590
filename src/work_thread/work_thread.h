#pragma once
#include <QString>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <mutex>

// A looping worker: calls its target, sleeps wait_ms seconds, repeats while
// not paused. It never keeps the process alive: the destructor stops and
// joins it, so the owner decides its life.
class WorkThread : public QThread {
public:
    explicit WorkThread(std::function<void()> target, const QString& name = QString(), double wait_ms = 0.01);
    ~WorkThread() override;

    void setWaitTime(double seconds) { wait_ms = seconds; }
    void pause();
    void resume();
    bool isRunningFlag() const;
    // Ends the loop after the current pass; joins the thread.
    void stopAndJoin();

protected:
    void run() override;
    bool waitRunningOrStop();
    void sleepPass(double seconds);

    std::function<void()> target;
    double wait_ms;
    mutable std::mutex mutex;
    std::condition_variable cond;
    bool running = true;
    bool stopping = false;
};

// The same pass, repeated until stop(); then "run over" on the console.
class WorkStartStopThread : public WorkThread {
public:
    explicit WorkStartStopThread(std::function<void()> target, const QString& name = QString(),
                                 double wait_ms = 0.01);
    void stop();

protected:
    void run() override;
};

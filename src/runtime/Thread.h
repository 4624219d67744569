#pragma once

#include "runtime/ReadWriteLock.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>

class WatchdogTimer;

// A named long-running thread. The body main() loops while isRunning() and
// must notice a cleared flag within its own polling period; stop() clears
// the flag and joins. Owners stop their threads before destroying them.
class Thread
{
public:
    static constexpr size_t kStackSize = 0x20000;
    // Kernel thread names hold 15 characters and a terminating zero.
    static constexpr unsigned int kNameSize = 16;

    explicit Thread(const char* name);
    // Takes ownership of the watchdog.
    Thread(const char* name, WatchdogTimer* watchdog);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    virtual bool isRunning();
    virtual bool hasTimedOut();
    // 0 once the new thread runs; -1 when already running; the POSIX error
    // number when the thread cannot be created.
    [[nodiscard]] virtual int start();
    // The join result; -1 when the thread was not running.
    virtual int stop();

    [[nodiscard]] int startNoWait();
    int detach();

    void signalWdt();
    unsigned int getMaxSignalInterval();
    void getName(char* buffer, unsigned int length);
    // Makes the thread print its stack use and backtrace (SIGUSR2).
    void generateBacktrace();

    // 0 while no thread was started and after stop().
    pthread_t getHandle() const { return handle_; }

protected:
    virtual void main() = 0;

    void setRunning(bool running);
    void setThreadName(const char* name);

private:
    static void* threadStarter(void* argument);
    static void backtraceSignalHandler(int signo);

    [[nodiscard]] int create(bool waitUntilStarted);
    void joinEndedThread();

    // Owner-side state: touched only by the thread that starts and stops.
    pthread_t handle_ = 0;
    bool joinable_ = false;

    char name_[kNameSize];
    ReadWriteLock runningLock_;
    bool running_ = false;
    // Set by the new thread as it enters, so start() can tell a body that
    // has already ended from one that has not begun.
    std::atomic<bool> started_{false};
    WatchdogTimer* watchdog_;
};

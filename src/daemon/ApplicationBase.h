#pragma once

#include <atomic>

// The life cycle the entry point drives: setup (0 on success), start, the
// main loop on the main thread, stop, destruction.
class ApplicationBase
{
public:
    ApplicationBase() = default;
    virtual ~ApplicationBase() = default;
    ApplicationBase(const ApplicationBase&) = delete;
    ApplicationBase& operator=(const ApplicationBase&) = delete;

    [[nodiscard]] virtual int setup() = 0;
    virtual void loop() = 0;
    virtual void cleanup() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

    void setRunning(bool running) { running_.store(running); }
    // False once the process was asked to terminate, whatever start set.
    bool isRunning() const { return running_.load() && !terminationRequested_.load(); }

    // What SIGTERM does: only this flag is set (async-signal-safe); the main
    // loop sees it within one pass and the entry point then stops the
    // application once, on the main thread.
    static void requestTermination() { terminationRequested_.store(true); }
    static bool isTerminationRequested() { return terminationRequested_.load(); }
    // Tests start from a process that was not asked to terminate.
    static void clearTerminationRequest() { terminationRequested_.store(false); }

private:
    // Written by start and stop, read by the main loop.
    std::atomic<bool> running_{false};
    static std::atomic<bool> terminationRequested_;
    static_assert(std::atomic<bool>::is_always_lock_free,
                  "the signal handler needs a lock-free flag");
};

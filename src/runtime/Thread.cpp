#include "runtime/Thread.h"

#include "runtime/ThreadList.h"
#include "runtime/WatchdogTimer.h"

#include <execinfo.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

constexpr int kBacktraceDepth = 32;
constexpr useconds_t kStartPollUs = 100;
constexpr useconds_t kBacktraceSettleUs = 100000;

// Stack bounds of the current thread, taken as it starts: querying them in
// the signal handler would allocate.
thread_local char* tStackEnd = nullptr;
thread_local size_t tStackSize = 0;

void recordStackBounds()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
        return;
    }
    void* address = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &address, &size) == 0) {
        tStackEnd = static_cast<char*>(address) + size;
        tStackSize = size;
    }
    pthread_attr_destroy(&attributes);
}

// The first backtrace() loads the unwinder, which allocates; do that
// outside signal context.
void warmUpBacktrace()
{
    static const bool warmed = [] {
        void* frame[1];
        backtrace(frame, 1);
        return true;
    }();
    (void)warmed;
}

void writeOut(const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, text, length);
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void writeOut(const char* text)
{
    writeOut(text, std::strlen(text));
}

// Decimal digits without snprintf, which is not safe in a signal handler.
void writeNumber(long value)
{
    char digits[24];
    size_t at = sizeof(digits);
    const bool negative = value < 0;
    unsigned long rest =
        negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[--at] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative) {
        digits[--at] = '-';
    }
    writeOut(digits + at, sizeof(digits) - at);
}

}  // namespace

Thread::Thread(const char* name) : Thread(name, nullptr) {}

Thread::Thread(const char* name, WatchdogTimer* watchdog) : watchdog_(watchdog)
{
    setThreadName(name);
    warmUpBacktrace();
    ThreadList::getInstance()->addThread(this);
}

Thread::~Thread()
{
    ThreadList::getInstance()->removeThread(this);
    // A body that ended by itself still holds its thread's resources.
    if (!isRunning()) {
        joinEndedThread();
    }
    delete watchdog_;
}

bool Thread::isRunning()
{
    ReadWriteLock::ReadLockGuard guard(runningLock_);
    return running_;
}

void Thread::setRunning(bool running)
{
    ReadWriteLock::WriteLockGuard guard(runningLock_);
    running_ = running;
}

bool Thread::hasTimedOut()
{
    return watchdog_ != nullptr && isRunning() && watchdog_->hasTimedOut();
}

int Thread::start()
{
    return create(true);
}

int Thread::startNoWait()
{
    return create(false);
}

int Thread::create(bool waitUntilStarted)
{
    if (isRunning()) {
        return -1;
    }
    joinEndedThread();

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return -1;
    }
    if (pthread_attr_setstacksize(&attributes, kStackSize) != 0) {
        pthread_attr_destroy(&attributes);
        return -1;
    }
    // Raised here rather than by the new thread, so a stop() right after
    // startNoWait() is not lost to a flag the thread would set later.
    setRunning(true);
    started_ = false;
    const int created = pthread_create(&handle_, &attributes, threadStarter, this);
    pthread_attr_destroy(&attributes);
    if (created != 0) {
        setRunning(false);
        handle_ = 0;
        return created;
    }
    joinable_ = true;

    if (waitUntilStarted) {
        // The marker, not the running flag: a body that has already
        // returned has cleared the flag but did start.
        while (!started_) {
            usleep(kStartPollUs);
        }
    }
    return 0;
}

int Thread::stop()
{
    if (!isRunning()) {
        joinEndedThread();
        return -1;
    }
    setRunning(false);
    const int joined = pthread_join(handle_, nullptr);
    handle_ = 0;
    joinable_ = false;
    return joined;
}

void Thread::joinEndedThread()
{
    // Only called with the running flag down: the body has returned, or
    // will return as soon as it sees the flag, so the join is short.
    if (joinable_) {
        pthread_join(handle_, nullptr);
        joinable_ = false;
        handle_ = 0;
    }
}

int Thread::detach()
{
    if (!joinable_) {
        return -1;
    }
    const int detached = pthread_detach(handle_);
    if (detached == 0) {
        joinable_ = false;
    }
    return detached;
}

void Thread::signalWdt()
{
    if (watchdog_ != nullptr) {
        watchdog_->signal();
    }
}

unsigned int Thread::getMaxSignalInterval()
{
    return watchdog_ != nullptr ? watchdog_->getMaxSignalInterval() : 0;
}

void Thread::getName(char* buffer, unsigned int length)
{
    if (length == 0) {
        return;
    }
    std::strncpy(buffer, name_, length - 1);
    buffer[length - 1] = '\0';
}

void Thread::setThreadName(const char* name)
{
    std::strncpy(name_, name != nullptr ? name : "", kNameSize - 1);
    name_[kNameSize - 1] = '\0';
}

void Thread::generateBacktrace()
{
    if (isRunning()) {
        pthread_kill(handle_, SIGUSR2);
        usleep(kBacktraceSettleUs);
    }
}

void* Thread::threadStarter(void* argument)
{
    auto* self = static_cast<Thread*>(argument);
    signal(SIGUSR2, backtraceSignalHandler);
    // Named before start() returns, so the kernel's name is right from the
    // first moment anyone can see the thread.
    pthread_setname_np(pthread_self(), self->name_);
    recordStackBounds();
    self->started_ = true;
    self->main();
    self->setRunning(false);
    return nullptr;
}

void Thread::backtraceSignalHandler(int)
{
    // Only calls that are safe in a signal handler: the interrupted code may
    // hold the allocator's or stdout's lock, and malloc or printf would then
    // deadlock this thread. The frames are written straight to the
    // descriptor, and errno is left as the interrupted code had it.
    const int savedErrno = errno;
    char local = 0;
    if (tStackEnd == nullptr) {
        recordStackBounds();  // a thread not started through Thread
    }
    const long size = static_cast<long>(tStackSize);
    const long used = tStackEnd != nullptr ? tStackEnd - &local : 0;
    // Tenths of a percent, rounded.
    const long tenths = size > 0 ? (used * 1000 + size / 2) / size : 0;

    void* frames[kBacktraceDepth];
    const int depth = backtrace(frames, kBacktraceDepth);

    char name[Thread::kNameSize] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));

    writeOut(name);
    writeOut("\nStack usage: ");
    writeNumber(used);
    writeOut("/");
    writeNumber(size);
    writeOut(" (");
    writeNumber(tenths / 10);
    writeOut(".");
    writeNumber(tenths % 10);
    writeOut("%)\nBacktrace:\n");
    for (int i = 0; i < depth; ++i) {
        writeOut(" |- ");
        backtrace_symbols_fd(&frames[i], 1, STDOUT_FILENO);
    }
    writeOut("\n");
    errno = savedErrno;
}

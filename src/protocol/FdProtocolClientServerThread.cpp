#include "protocol/FdProtocolClientServerThread.h"

#include "protocol/CommandProcessor.h"
#include "protocol/FdProtocolClient.h"
#include "runtime/CpuLog.h"
#include "runtime/FileDescriptorReadWrite.h"
#include "runtime/LockCheck.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/Selector.h"

#include <mutex>
#include <thread>
#include <vector>

FdProtocolClientServerThread::FdProtocolClientServerThread(const char* name, unsigned int unused,
                                                           unsigned int timeoutMs)
    : Thread(name), selectTimeoutMs_(timeoutMs), selector_(new Selector(timeoutMs))
{
    (void)unused;  // kept for the callers' signature
    if (wakeUp_.open() == 0) {
        // Without the wake-up a change waits for the next time-out.
        (void)selector_->addDescriptor(&wakeUp_);
    }
}

int FdProtocolClientServerThread::stop()
{
    if (!isRunning()) {
        return Thread::stop();
    }
    setRunning(false);
    unsigned long long one = 1;
    // Without the wake-up the thread ends at its next time-out.
    (void)wakeUp_.write(&one);
    // The flag is down already: this only joins.
    Thread::stop();
    return 0;
}

FdProtocolClientServerThread::~FdProtocolClientServerThread()
{
    stop();
}

void FdProtocolClientServerThread::addProtocolClient(FdProtocolClient* client)
{
    FileDescriptorReadWrite* device = client->getFileDescriptor();
    if (device == nullptr) {
        return;
    }
    LockGuard guard(mutex_);
    if (clients_.count(device) != 0) {
        return;
    }
    clients_[device] = Entry{client, {}, false};
    client->setInputWakeUp(&wakeUp_);
    // A device select() cannot watch (closed, or numbered beyond the set)
    // is listed but never read.
    if (selector_->addDescriptor(device) != 0) {
        CpuLog::getLog()->log(Log::Error, "SW", 0, "%s: Device cannot be watched",
                              client->getName().data());
    }
}

void FdProtocolClientServerThread::removeProtocolClient(FdProtocolClient* client)
{
    FileDescriptorReadWrite* device = client->getFileDescriptor();
    std::unique_lock<Mutex> lock(mutex_);
    auto it = clients_.find(device);
    if (it == clients_.end() || it->second.client != client) {
        return;
    }
    selector_->removeDescriptor(device);
    clients_.erase(it);
    client->setInputWakeUp(nullptr);
    if (mayWaitForHandling()) {
        handled_.wait(lock, [&] { return inWork_ != client; });
    }
}

bool FdProtocolClientServerThread::mayWaitForHandling() const
{
    // A request holds locks that the handling may need; this thread would
    // wait for itself.
    return CommandProcessor::getExecutingProcessor() == nullptr &&
           !pthread_equal(pthread_self(), getHandle());
}

bool FdProtocolClientServerThread::isServed(FdProtocolClient* client)
{
    LockGuard guard(mutex_);
    auto it = clients_.find(client->getFileDescriptor());
    return it != clients_.end() && it->second.client == client;
}

void FdProtocolClientServerThread::main()
{
    while (isRunning()) {
        std::unique_ptr<Selector> snapshot;
        {
            LockGuard guard(mutex_);
            snapshot.reset(new Selector(*selector_));
            const auto now = std::chrono::steady_clock::now();
            for (auto& entry : clients_) {
                // A paused client asks again on every pass; the end of one
                // of its requests ends the wait when it may be read.
                if (entry.second.paused && entry.second.client->mayRead()) {
                    entry.second.paused = false;
                }
                if (entry.second.restUntil > now || entry.second.paused) {
                    snapshot->removeDescriptor(entry.first);
                }
            }
        }
        const int ready = snapshot->waitForEvents();
        if (ready > 0 && snapshot->isActive(&wakeUp_)) {
            unsigned long long count = 0;
            // Only empties the counter.
            (void)wakeUp_.read(&count);
        }
        if (ready < 0) {
            handleSelectorError();
            // A wait that fails at once (a device closed under the set)
            // would fail again at once: pause instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(selectTimeoutMs_));
        } else if (ready > 0) {
            handleReady(*snapshot);
        }
    }
}

void FdProtocolClientServerThread::handleReady(Selector& ready)
{
    std::vector<FileDescriptorReadWrite*> due;
    {
        LockGuard guard(mutex_);
        for (auto& entry : clients_) {
            if (ready.isActive(entry.first)) {
                due.push_back(entry.first);
            }
        }
    }
    for (FileDescriptorReadWrite* device : due) {
        FdProtocolClient* client = nullptr;
        {
            LockGuard guard(mutex_);
            auto it = clients_.find(device);
            if (it == clients_.end()) {
                continue;  // removed meanwhile
            }
            client = it->second.client;
            inWork_ = client;
        }
        // The handling takes the coordinator's locks: the table's is not held.
        LockCheck::assertNotHeld(mutex_, "the serial clients' table lock");
        const int got = client->processIncomingData();
        {
            LockGuard guard(mutex_);
            inWork_ = nullptr;
            auto it = clients_.find(device);
            if (it != clients_.end() && it->second.client == client) {
                if (got <= 0) {
                    it->second.restUntil = std::chrono::steady_clock::now() +
                                           std::chrono::milliseconds(selectTimeoutMs_);
                }
                // Readable the whole time: watched, it would end every wait.
                it->second.paused = !client->mayRead();
            }
        }
        handled_.notify_all();
    }
}

void FdProtocolClientServerThread::handleSelectorError() {}

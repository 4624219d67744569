/*
 * Polls the registered PHYs on its own thread and passes a changed link status to the handler of
 * that PHY. The body goes round the registry through poll(), with a pause after each PHY. To end,
 * stop() sets a flag under the pause mutex, wakes the waiting thread and leaves the rest to the
 * base class.
 */
#include "network/EthernetLinkHandlerThread.h"

#include "runtime/CpuLog.h"
#include "runtime/Log.h"

#include <chrono>

Log* EthernetLinkHandlerThread::log = nullptr;

EthernetLinkHandlerThread::EthernetLinkHandlerThread() : Thread(kThreadName) {}

EthernetLinkHandlerThread::~EthernetLinkHandlerThread()
{
    // Owners stop it before its handlers go; this is the last guard.
    stop();
}

void EthernetLinkHandlerThread::addChangeHandler(BasicEthernetPhy* phy,
                                                 ChangeHandlerInterface* handler)
{
    if (phy == nullptr || handler == nullptr || registry_.count(phy) != 0) {
        return;
    }
    // The entry owns this copy; the handler hears nothing until a poll finds a status that differs
    // from it.
    registry_[phy] = Entry{handler, std::make_unique<EthernetLinkStatus>(phy->getLinkStatus())};
}

int EthernetLinkHandlerThread::start()
{
    {
        std::lock_guard<std::mutex> guard(pauseMutex_);
        // An earlier stop() leaves the flag set. Unless it is cleared before the thread runs,
        // every pause after a restart would return at once.
        woken_ = false;
    }
    return Thread::start();
}

int EthernetLinkHandlerThread::stop()
{
    // The body leaves on the running flag, which Thread::stop clears: until
    // then the pauses it makes are cut short.
    {
        std::lock_guard<std::mutex> guard(pauseMutex_);
        woken_ = true;
    }
    pauseWake_.notify_all();
    return Thread::stop();
}

void EthernetLinkHandlerThread::pollAll()
{
    for (auto& entry : registry_) {
        poll(entry.first, entry.second);
    }
}

void EthernetLinkHandlerThread::main()
{
    while (isRunning()) {
        if (registry_.empty()) {
            pause();
            continue;
        }
        for (auto& entry : registry_) {
            if (!isRunning()) {
                return;
            }
            poll(entry.first, entry.second);
            pause();
        }
    }
}

void EthernetLinkHandlerThread::poll(BasicEthernetPhy* phy, Entry& entry)
{
    const ErrorCode result = phy->updateLinkStatus();
    if (result.hasError()) {
        // The handler keeps the status last reported to it.
        Log* target = log != nullptr ? log : CpuLog::getLog();
        target->log(Log::Error, "EthernetLinkHandlerThread", 0,
                    "Updating link status failed with errorCode %d",
                    static_cast<int>(result.getValue()));
        return;
    }
    const EthernetLinkStatus current = phy->getLinkStatus();
    // A speed change with the link still up counts as well. The copy is refreshed first because
    // the handler is given a pointer to it.
    if (current != *entry.reported) {
        *entry.reported = current;
        entry.handler->handleEthernetLinkStatusChange(entry.reported.get());
    }
}

void EthernetLinkHandlerThread::pause()
{
    std::unique_lock<std::mutex> lock(pauseMutex_);
    // The predicate absorbs spurious wake-ups and also catches a stop() that came before the wait
    // began.
    pauseWake_.wait_for(lock, std::chrono::milliseconds(kPauseMs), [this] { return woken_; });
}

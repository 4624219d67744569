#pragma once

#include "network/BasicEthernetPhy.h"
#include "network/EthernetLinkStatus.h"
#include "runtime/Thread.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

class Log;

// The switch PHYs raise no interrupt, so one thread polls them: it walks the
// registered PHYs in turn, refreshes one, pauses 100 ms, and tells a PHY's
// handler when its status differs from the one last reported. The status
// recorded at registration counts as reported, so a change is told once.
//
// Concurrency: PHYs are registered on the main thread before start(); only
// the polling thread walks the registry afterwards, so it has no lock.
// Handlers run on the polling thread and lock what they share themselves.
// The pause is a wait that stop() cuts short, also with no PHY registered.
class EthernetLinkHandlerThread : public Thread
{
public:
    static constexpr const char* kThreadName = "EthernetLinkHandler";
    static constexpr unsigned kPauseMs = 100;

    class ChangeHandlerInterface
    {
    public:
        virtual ~ChangeHandlerInterface() = default;
        // status is valid for the call only.
        virtual void handleEthernetLinkStatusChange(EthernetLinkStatus* status) = 0;
    };

    // Where failed updates are logged; null (the default) is the main log.
    static Log* log;

    EthernetLinkHandlerThread();
    // Stops the thread if it still runs.
    ~EthernetLinkHandlerThread() override;

    // Neither is owned. Records the PHY's stored status (no bus access); a
    // PHY registered before keeps its first handler.
    void addChangeHandler(BasicEthernetPhy* phy, ChangeHandlerInterface* handler);
    int start() override;
    // Cuts the current pause short and joins.
    int stop() override;

    // One walk over every PHY without the pauses, for a caller that polls
    // itself (the thread not started).
    void pollAll();
    size_t getPhyCount() const { return registry_.size(); }

protected:
    void main() override;

private:
    struct Entry
    {
        ChangeHandlerInterface* handler;
        std::unique_ptr<EthernetLinkStatus> reported;
    };

    void poll(BasicEthernetPhy* phy, Entry& entry);
    // 100 ms, or less once stop() was asked.
    void pause();

    std::map<BasicEthernetPhy*, Entry> registry_;
    std::mutex pauseMutex_;
    std::condition_variable pauseWake_;
    bool woken_ = false;  // guarded by pauseMutex_
};

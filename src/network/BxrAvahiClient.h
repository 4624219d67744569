#pragma once

#include "runtime/ErrorCode.h"
#include "runtime/RecursiveMutex.h"

#include <avahi-client/client.h>
#include <avahi-common/thread-watch.h>
#include <pthread.h>

#include <list>
#include <string>

class BxrAvahiClientEntryGroup;
class Log;

// The connection to the avahi daemon, on an avahi threaded poll of its own,
// and the entry groups to publish whenever the daemon is running. The
// client waits for a daemon that is not there yet (AVAHI_CLIENT_NO_FAIL)
// and publishes once it appears.
//
// Lock order: the poll's lock, then the client's mutex. Callbacks run on the
// poll's thread with the poll's lock held; every other thread takes it
// (PollLock) before anything else here, so the two threads never wait on
// each other's second lock.
class BxrAvahiClient
{
public:
    // Holds the poll's lock for the calling thread unless it holds it already
    // (a callback, or an outer PollLock), so it nests. Does nothing before
    // init or after a failed init.
    class PollLock
    {
    public:
        explicit PollLock(const BxrAvahiClient* client);
        ~PollLock();
        PollLock(const PollLock&) = delete;
        PollLock& operator=(const PollLock&) = delete;

    private:
        AvahiThreadedPoll* poll_;
        bool taken_;
    };

    BxrAvahiClient();
    // Stops the poll's thread, then deletes the registered groups, the
    // client and the poll.
    ~BxrAvahiClient();
    BxrAvahiClient(const BxrAvahiClient&) = delete;
    BxrAvahiClient& operator=(const BxrAvahiClient&) = delete;

    // Once only. 1 when the poll or the client cannot be created (logged);
    // nothing is published then.
    [[nodiscard]] ErrorCode init();

    // Registers the group (owned from here on) and marks it configured;
    // its services are created now when the daemon runs, else when it does.
    void publishGroup(BxrAvahiClientEntryGroup* group);
    // Takes a configured group out again (owned by the caller once more) and
    // withdraws its services.
    void suppressGroup(BxrAvahiClientEntryGroup* group);

    // 0 when avahi has the name already or took it; 1 when avahi refused it
    // (logged). The name is also kept and given to avahi whenever its
    // daemon reaches the running state, so a daemon that starts after the
    // client gets it too (0 while the client still waits for it).
    [[nodiscard]] ErrorCode setHostName(const std::string& name);
    // avahi's current host name; "" when it has none.
    std::string getHostnName() const;
    AvahiClient* getAvahiClient() const;

    // 2 for a group registered already, 3 for one that is not.
    [[nodiscard]] ErrorCode addEntryGroup(BxrAvahiClientEntryGroup* group);
    [[nodiscard]] ErrorCode removeEntryGroup(BxrAvahiClientEntryGroup* group);

    void avahiClientStateHndler(AvahiClientState state);
    static void avahiClientCallback(AvahiClient* client, AvahiClientState state, void* userData);

private:
    // Lists the poll's thread in the thread table, from that thread.
    static void registerPollThread(AvahiTimeout* timeout, void* userData);
    void assertInitialised() const;
    // The order of the two locks, where the client's mutex is taken.
    void assertPollLockHeld() const;
    // Gives avahi the kept host name unless it has it; the poll's lock held.
    [[nodiscard]] ErrorCode applyHostName();

    RecursiveMutex mutex_;
    Log* log_;
    AvahiClient* avahiClient_ = nullptr;
    AvahiThreadedPoll* avahiThreadedPoll_ = nullptr;
    // Written on the poll's thread, read after it stopped.
    pthread_t pollThread_{};
    bool pollThreadListed_ = false;
    // Guarded by mutex_.
    std::list<BxrAvahiClientEntryGroup*> groups_;
    // The host name asked for; empty until setHostName. Guarded by the
    // poll's lock.
    std::string wantedHostName_;
};

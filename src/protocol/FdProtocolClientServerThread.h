#pragma once

#include "runtime/EventFile.h"
#include "runtime/Mutex.h"
#include "runtime/Thread.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>

class FdProtocolClient;
class FileDescriptorReadWrite;
class Selector;

// Waits on the devices of the serial and USB HID clients and hands what
// arrives to each client. Clients are added and removed from other threads
// (a SET of the serial port's Enabled property runs on a command processor).
//
// The wait runs on a snapshot of the watched set without the lock, so a
// change never waits for a select time-out. A ready client's data is handled
// without the lock too: the handling takes the coordinator's locks, and a
// request that disables a port holds the processor's and the tree's locks
// when it removes the client, so the client table is a leaf of the lock
// order. Once removeProtocolClient returns, the thread no longer touches
// that client, except when a request (or this thread) removes it: that
// removal cannot wait, and the read in work still hands its lines on.
class FdProtocolClientServerThread : public Thread
{
public:
    // The second argument is not used.
    FdProtocolClientServerThread(const char* name, unsigned int unused,
                                 unsigned int selectTimeoutMs);
    ~FdProtocolClientServerThread() override;

    // A device already served is left as it is.
    void addProtocolClient(FdProtocolClient* client);
    void removeProtocolClient(FdProtocolClient* client);
    bool isServed(FdProtocolClient* client);

    // Cuts the current wait short instead of sitting out the select
    // time-out. 0 once joined, -1 when not running.
    int stop() override;

protected:
    void main() override;
    virtual void handleSelectorError();

private:
    struct Entry
    {
        FdProtocolClient* client;
        // A device whose read gave nothing (end of input, an error) stays
        // readable; it sits out the waits until then instead of spinning.
        std::chrono::steady_clock::time_point restUntil;
        // Too many of its requests are in work (FdProtocolClient::mayRead):
        // not read until they fall below.
        bool paused = false;
    };

    void handleReady(Selector& ready);
    // Whether a removal by the calling thread may wait for the client's
    // handling to end.
    bool mayWaitForHandling() const;

    const unsigned int selectTimeoutMs_;
    Mutex mutex_;  // guards selector, clients and inWork_; nothing is locked under it
    std::unique_ptr<Selector> selector_;
    std::map<FileDescriptorReadWrite*, Entry> clients_;
    FdProtocolClient* inWork_ = nullptr;  // the client whose data is being handled
    std::condition_variable_any handled_;
    EventFile wakeUp_;
};

#pragma once

#include "runtime/EventFile.h"
#include "runtime/Mutex.h"
#include "runtime/Thread.h"

#include <chrono>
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
// change never waits for a select time-out; the lock covers the handling of
// ready clients, so once removeProtocolClient returns the thread no longer
// touches that client.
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
    };

    void handleReady(Selector& ready);

    const unsigned int selectTimeoutMs;
    Mutex mutex;  // guards selector and clients
    std::unique_ptr<Selector> selector;
    std::map<FileDescriptorReadWrite*, Entry> clients;
    EventFile wakeUp;
};

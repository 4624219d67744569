#pragma once

#include "protocol/ProtocolClient.h"
#include "runtime/EventFile.h"
#include "runtime/Thread.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

class FileDescriptorReadWrite;
class Log;

// A protocol client on a plain device (the serial port, the USB gadget):
// whatever one read delivers goes to the command buffer. The coordinator's
// output goes to a writer thread of the client's own, so a slow line delays
// only itself; sendResponse writes at once. The subclass creates the device.
class FdProtocolClient : public ProtocolClient
{
public:
    FdProtocolClient(ProtocolType type, const char* name);
    ~FdProtocolClient() override;

    FileDescriptorReadWrite* getFileDescriptor() const { return device_.get(); }

    // One read into the receive buffer, handed on as text. The read's result:
    // 0 or below means nothing came (end of input, an error), which the
    // server thread takes as a reason to rest the device for a while.
    virtual int processIncomingData();
    // An empty response is nothing to write, not a failed write.
    void sendResponse() override;

    // Into the writer's backlog; Pending while the backlog is full.
    void queueOutput(const String& text) override;
    FlushResult flushOutput() override;
    bool canWriteFromAnyThread() const override { return true; }
    int getOutputWaitDescriptor(short* events) const override;
    std::size_t getUnsentOutputBytes() const override { return unsent_.load(); }

    // The server thread's wake-up, set while it serves the client: ends its
    // wait once the client may be read again (mayRead). The thread outlives
    // its clients.
    void setInputWakeUp(EventFile* wakeUp) { inputWakeUp_.store(wakeUp); }

    // Backlog beyond which the coordinator keeps the rest in its queue.
    static constexpr std::size_t kBacklogHighWater = 16384;

    // The log of read and write failures; null: the main log.
    static Log* log;

protected:
    void inputResumed() override;
    // Leaves the coordinator and stops the writer before the device goes:
    // both may be writing to it until then.
    void leaveCoordinator();
    // A write that moved nothing, with its errno.
    virtual void reportWriteError(int error);
    // The bytes of one read, to the command buffer.
    virtual void handOver(const char* data, unsigned int length);
    static Log* getLog();
    // The name for log lines; "?" when there is none.
    const char* logName() const;

    // Written by sendResponse; the count, or the device's failure result.
    [[nodiscard]] int writeResponse();

    std::unique_ptr<FileDescriptorReadWrite> device_;

private:
    class Writer : public Thread
    {
    public:
        explicit Writer(FdProtocolClient& client) : Thread("FdClientWriter"), client_(client) {}
        ~Writer() override { stop(); }
        int stop() override;

    protected:
        void main() override;

    private:
        FdProtocolClient& client_;
    };

    std::mutex outputMutex_;
    std::condition_variable outputQueued_;
    // What the writer is to write next, and what it is writing.
    std::string backlog_;
    std::string writing_;
    // Both sizes together, for readers without the lock.
    std::atomic<std::size_t> unsent_{0};
    std::atomic<EventFile*> inputWakeUp_{nullptr};
    // The coordinator waits for the backlog to have room again.
    bool waitingForRoom_ = false;
    // roomFree_ holds a count that the next flush reads.
    bool roomSignalled_ = false;
    EventFile roomFree_;
    std::unique_ptr<Writer> writer_;
};

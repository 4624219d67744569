#pragma once

#include "protocol/CommandHandlerInterface.h"
#include "protocol/ProtocolPersonality.h"
#include "protocol/ProtocolType.h"
#include "runtime/String.h"

#include <atomic>
#include <cstddef>
#include <memory>

class CommandBufferInterface;
class MessageCoordinatorInterface;
class NotificationGenerator;
class ProtocolClientData;
class Response;

// The transport-independent half of one connection: its personality, the
// per-connection state that request execution consults and the count of its
// requests still in work. Transports derive from it and write the response.
//
// A transport removes the client from the coordinator (removeActiveClient)
// in its own destructor, before its part of the object is gone: the
// coordinator may be calling sendResponse until that call returns.
class ProtocolClient : public CommandHandlerInterface
{
public:
    // The file-descriptor transports read into this buffer.
    static constexpr unsigned int kReceiveBufferSize = 16384;
    // Requests of one client queued or running at a time. A client with
    // this many in work is not read until it has fewer (mayRead): what it
    // sends meanwhile waits with its transport (TCP holds it in the kernel
    // and slows the peer down), and nothing of it is dropped.
    static constexpr int kMaxPendingCommands = 1024;

    // A client without a personality: it takes no commands and receives no
    // notifications.
    explicit ProtocolClient(const char* name = nullptr);
    // Registers the client as active with the coordinator: from here on it
    // may be written to.
    ProtocolClient(std::unique_ptr<ProtocolPersonality> personality, const char* name);
    ~ProtocolClient() override;
    ProtocolClient(const ProtocolClient&) = delete;
    ProtocolClient& operator=(const ProtocolClient&) = delete;

    // One complete command from the command buffer.
    void handleCommand(const String& line) override;
    // Writes the response text to the connection and clears it; the
    // default queueOutput uses it. It must not block for long: a transport
    // whose write fails requests its own removal (setRemovalRequested).
    virtual void sendResponse() = 0;

    // The coordinator's way of writing: it queues the texts of the replies
    // and notifications ready for the client, then flushes them at once.
    // Both never wait for the peer and run for one writer at a time: on
    // "MsgCoordinator", or, for a transport that canWriteFromAnyThread, on
    // the processor whose reply finds nothing queued before it. What the
    // peer does not take yet stays with the transport, and the coordinator
    // waits on getOutputWaitDescriptor before it flushes again. The
    // defaults write each text with sendResponse, so a transport without
    // its own output buffer behaves as before.
    enum class FlushResult {
        Done,     // everything queued is handed over; more may be queued
        Pending,  // bytes are left; wait on the descriptor, flush again
        Failed,   // the connection is broken; its removal is requested
    };
    virtual void queueOutput(const String& text);
    virtual FlushResult flushOutput() { return FlushResult::Done; }
    // queueOutput and flushOutput guard the transport's state themselves
    // and never block: a processor may write its reply at once.
    virtual bool canWriteFromAnyThread() const { return false; }
    // The descriptor and poll events that end a Pending flush; -1: none.
    virtual int getOutputWaitDescriptor(short* events) const
    {
        (void)events;
        return -1;
    }
    // The peer has closed its side: it may still read, or be gone, which
    // only a write tells. Its replies go out one by one, each before its
    // next request starts.
    virtual bool hasClosedItsSide() const { return false; }
    // Bytes queued with the transport that the peer has not taken yet;
    // read without the transport's lock, so it may be a moment old.
    virtual std::size_t getUnsentOutputBytes() const { return 0; }

    // On the transport's thread, after it handed over what it read: false
    // while kMaxPendingCommands requests are in work. The transport then
    // reads nothing more of the client until inputResumed() comes, on the
    // thread that ends a request, once fewer are in work.
    bool mayRead();

    // true: one request less is in work (never below 0); false: one more.
    void setRemoveable(bool removable);
    int getPendingCommandCount() const;
    // The transport drops a client whose removal was requested once none of
    // its requests is in work; its further input is ignored until then.
    void setRemovalRequested(bool requested);
    bool isRemovalRequested() const;
    // Cut off for not reading: more bytes were queued for it and unread than
    // the coordinator keeps (MessageCoordinator::kMaxUnreadBytes). Its
    // input is ignored and nothing more is written to it; a connection is
    // dropped once none of its requests is in work, a device takes lines
    // again then (setCutOff(false)).
    void setCutOff(bool cut);
    bool isCutOff() const;

    void setResponse(const Response* response);
    void setResponse(const String& text);
    const String& getResponse() const { return response_; }

    ProtocolType getProtocolType() const;
    ProtocolPersonality::NotificationTextGenerator getNotificationGenerator() const;
    ProtocolClientData* getProtocolClientData() const;
    CommandBufferInterface* getCommandBuffer() const { return commandBuffer_.get(); }
    char* getReceiveBuffer() const { return receiveBuffer_.get(); }

    void setLoggedIn(bool isLoggedIn) { loggedIn_ = isLoggedIn; }
    bool getLoggedIn() const { return loggedIn_; }
    // Switched by SERVICE ShowHidden; child listings for this client only.
    void setShowHidden(bool show) { showHidden_ = show; }
    bool getShowHidden() const { return showHidden_; }
    const String& getName() const { return name_; }
    unsigned int getInterfaceType() const { return interfaceType_; }

    // Set by the protocol set-up; every client registers with it.
    static MessageCoordinatorInterface* messageCoordinatorInstance;
    static NotificationGenerator* notificationGenerator;

protected:
    void setInterfaceType(unsigned int type) { interfaceType_ = type; }
    // The transport may read the client again (see mayRead). Must not
    // block: it runs at the end of a request.
    virtual void inputResumed() {}

    String response_;

private:
    void initName(const char* text);

    // Numbers the clients made without a name; clients are made on several
    // transport threads.
    static std::atomic<int> instanceCounter;

    std::unique_ptr<ProtocolPersonality> personality_;
    bool loggedIn_;
    String name_;
    unsigned int interfaceType_;
    bool showHidden_;
    // Counted up only on the transport's thread, which alone decides to
    // cut the client off or drop it; counted down by the processors. Atomic
    // rather than under a lock: every request counts itself twice, from two
    // threads.
    std::atomic<int> pendingCommandCount_;
    std::atomic<bool> removalRequested_;
    std::atomic<bool> cutOff_;
    // The transport stopped reading and waits for inputResumed().
    std::atomic<bool> readPaused_;
    std::unique_ptr<CommandBufferInterface> commandBuffer_;
    std::unique_ptr<char[]> receiveBuffer_;
};

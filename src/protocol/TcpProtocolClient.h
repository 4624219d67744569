#pragma once

#include "protocol/ProtocolClient.h"
#include "protocol/WebSocketOverlay.h"
#include "runtime/Mutex.h"
#include "runtime/TcpClientHandler.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class WebSocketOriginPolicy;
class WebSocketPacket;

// One protocol connection over TCP. The first bytes decide for good whether
// the peer speaks plain text lines or wraps them in WebSocket frames (after
// the opening handshake). Reading, detection and decoding run on
// "ClientHandler"; replies and notifications are written by "MsgCoordinator"
// or by the processor whose reply finds nothing queued before it.
class TcpProtocolClient : public TcpClientHandler, public ProtocolClient
{
public:
    enum TransportState {
        StateUndecided = 0,
        StateWebSocket = 1,
        StatePlain = 2,
        StateRefused = 3,  // an HTTP request that was not let open a WebSocket
    };

    static constexpr unsigned int kInterfaceType = 2;
    // Payload of one outgoing frame, and the buffer it is framed in.
    static constexpr unsigned int kMaxFramePayload = 16384;
    static constexpr unsigned int kFrameBufferSize = 16448;
    static constexpr unsigned int kOpeningResponseSize = 256;
    // The answer to an HTTP request of a foreign page.
    static constexpr const char* kForbiddenResponse =
        "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // The answer to any other HTTP request that is no valid opening request.
    static constexpr const char* kBadRequestResponse =
        "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // RFC 6455 status of a close for a frame larger than the receive buffer.
    static constexpr uint16_t kCloseMessageTooBig = 1009;
    static constexpr uint16_t kCloseGoingAway = 1001;
    static constexpr uint16_t kCloseProtocolError = 1002;
    // RFC 6455: a control frame carries at most this much.
    static constexpr unsigned int kMaxControlPayload = 125;

    // Takes the stream (deleted with the handler part) and the personality.
    TcpProtocolClient(TcpStream* stream, std::unique_ptr<ProtocolPersonality> personality,
                      const char* name);
    ~TcpProtocolClient() override;

    Input processIncomingData() override;
    void handler() override {}
    // A reset, or a peer gone after it closed its side: its requests that
    // have not started are dropped unanswered (one that runs finishes),
    // and the connection goes once none is in work.
    void connectionLost() override;
    // A WebSocket peer is sent close 1001 before the connection goes.
    void serverStopping() override;
    // Not while a request is in work or its reply is still to be written;
    // then once the peer has closed or the connection is to be dropped.
    bool isRemovable() override;
    // Queues the response and flushes it without waiting for the peer.
    void sendResponse() override;
    // Not while kMaxPendingCommands requests are in work: the rest of what
    // the peer sends stays in the kernel, and TCP slows the peer down.
    bool wantsInput() override { return mayRead(); }

    void queueOutput(const String& text) override;
    FlushResult flushOutput() override;
    bool canWriteFromAnyThread() const override { return true; }
    bool hasClosedItsSide() const override { return hasHungUp(); }
    int getOutputWaitDescriptor(short* events) const override;
    std::size_t getUnsentOutputBytes() const override { return unsent_.load(); }

    TransportState getTransportState() const { return state_.load(); }

    // A client silent for this long is let go, so that it cannot hold a
    // slot for ever; 0 (the default) never. Set before the client is served.
    void setIdleTimeoutMs(unsigned int timeoutMs) { idleTimeoutMs_ = timeoutMs; }
    // Which pages' opening requests are answered; not owned. Without one
    // the rule holds with no names and no listed origins.
    void setOriginPolicy(const WebSocketOriginPolicy* policy) { originPolicy_ = policy; }

    // Output storage kept for the next replies after a flush; a burst's
    // larger buffer is given back.
    static constexpr std::size_t kKeptOutputCapacity = 262144;

protected:
    void inputResumed() override { resumeInput(); }

private:
    void decideTransport();
    // The opening request's Origin is admitted by the policy.
    bool isOriginAdmitted() const;
    // Answers an HTTP request that opens no WebSocket (403 for a foreign
    // page, 400 else) and has the connection dropped: none of its lines
    // is ever a command.
    void refuseHttpRequest(const char* what, bool foreign);
    bool hasBeenSilentTooLong() const;
    void processWebSocketData();
    void answerControlFrame(const WebSocketPacket& frame);
    // Sends a close frame and has the connection dropped.
    void closeWebSocket(const uint8_t* status, unsigned int statusLength);
    void closeWebSocket(uint16_t status);
    // Reads and forgets what arrives once the connection is to be dropped,
    // so that a readable socket does not wake every wait meanwhile.
    Input discardIncoming();

    // With writeMutex_ held. A valid UTF-8 text goes out in text frames
    // cut at character boundaries; anything else in binary frames with the
    // same bytes, as a text frame that is no UTF-8 makes the peer drop the
    // connection. -1 when a frame cannot be built.
    [[nodiscard]] int queueWebSocketResponse(const char* text, unsigned int length);
    // With writeMutex_ held: one whole frame behind what is queued, so the
    // bytes on the wire are cut only at frame boundaries.
    [[nodiscard]] int queueFrame(WebSocketOpcode opcode, const char* payload, unsigned int length);
    // With writeMutex_ held: as much as the socket takes now.
    FlushResult flushLocked();
    // With writeMutex_ held: everything went out.
    void emptyOutgoing();
    // A frame or text of the reading thread: queued behind the replies and
    // flushed; the coordinator finishes what the peer does not take now.
    [[nodiscard]] int writeFrame(WebSocketOpcode opcode, const char* payload, unsigned int length);
    [[nodiscard]] int writeAll(const char* data, unsigned int length);
    void handOverRest(FlushResult result);
    // Logs the failure and has the connection dropped.
    void dropAfterFailedWrite();

    unsigned int receivedCount_ = 0;
    // Both only on "ClientHandler", which reads and asks isRemovable.
    unsigned int idleTimeoutMs_ = 0;
    std::chrono::steady_clock::time_point lastHeard_ = std::chrono::steady_clock::now();
    const WebSocketOriginPolicy* originPolicy_ = nullptr;
    WebSocketOverlay overlay_;
    std::atomic<TransportState> state_{StateUndecided};
    // Once a close frame went out, nothing else may follow it.
    std::atomic<bool> closeSent_{false};
    // Frames come from two threads (the handshake, pongs and closes from
    // "ClientHandler", replies from "MsgCoordinator"); one frame at a time,
    // and the encoder it is framed with, which keeps the frame's layout.
    mutable Mutex writeMutex_;
    WebSocketOverlay encoder_;
    // What the peer has not taken yet, from outgoingSent_ on; the storage
    // is kept for the next replies.
    std::vector<char> outgoing_;
    std::size_t outgoingSent_ = 0;
    // outgoing_.size() - outgoingSent_, for readers without the lock.
    std::atomic<std::size_t> unsent_{0};
};

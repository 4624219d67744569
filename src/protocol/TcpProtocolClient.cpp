#include "protocol/TcpProtocolClient.h"

#include "protocol/CommandBufferInterface.h"
#include "protocol/MessageBatch.h"
#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/WebSocketOriginPolicy.h"
#include "protocol/WebSocketPacket.h"
#include "protocol/WebSocketPacketFactory.h"
#include "runtime/CpuLog.h"
#include "runtime/IpV4Address.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/SocketAddress.h"
#include "runtime/TcpStream.h"
#include "runtime/Utf8Text.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace {
constexpr const char* kTcpTag = "TCP";
constexpr unsigned int kAddressTextSize = 32;
// The close status is the first two payload bytes.
constexpr unsigned int kCloseStatusLength = 2;
// A UTF-8 sequence has at most three bytes behind its first.
constexpr unsigned int kMaxUtf8ContinuationBytes = 3;

bool isUtf8Continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}
}  // namespace

TcpProtocolClient::TcpProtocolClient(TcpStream* stream,
                                     std::unique_ptr<ProtocolPersonality> clientPersonality,
                                     const char* clientName)
    : TcpClientHandler(stream), ProtocolClient(std::move(clientPersonality), clientName)
{
    setInterfaceType(kInterfaceType);
    if (stream == nullptr) {
        return;
    }
    char address[kAddressTextSize];
    stream->getRemoteAddress()->getAddressAsString(address, sizeof address);
    CpuLog::getLog()->log(Log::Notice, kTcpTag, static_cast<unsigned int>(getProtocolType()),
                          "Incoming connection from %s", address);
}

TcpProtocolClient::~TcpProtocolClient()
{
    // First of all: once this returns, no write of the coordinator is in
    // progress or will follow.
    if (messageCoordinatorInstance != nullptr) {
        messageCoordinatorInstance->removeActiveClient(this);
    }
    if (notificationGenerator != nullptr) {
        notificationGenerator->removeClient(this);
    }
    if (getStream() != nullptr && isCutOff()) {
        // Its peer reads nothing: the bytes the kernel still holds for it go
        // with a reset, instead of waiting for a window that never opens.
        linger abort{1, 0};
        (void)::setsockopt(getStream()->getRawFileDescriptor(), SOL_SOCKET, SO_LINGER, &abort,
                           sizeof abort);
    }
    if (getStream() != nullptr) {
        char address[kAddressTextSize];
        getStream()->getRemoteAddress()->getAddressAsString(address, sizeof address);
        CpuLog::getLog()->log(Log::Notice, kTcpTag, static_cast<unsigned int>(getProtocolType()),
                              "Connection close %s", address);
    }
}

bool TcpProtocolClient::isRemovable()
{
    if (getPendingCommandCount() != 0) {
        return false;
    }
    // A dropped connection is written nothing more; its replies are dropped.
    if (isRemovalRequested()) {
        return true;
    }
    if (hasBeenSilentTooLong()) {
        char address[kAddressTextSize];
        getStream()->getRemoteAddress()->getAddressAsString(address, sizeof address);
        CpuLog::getLog()->log(Log::Notice, kTcpTag, static_cast<unsigned int>(getProtocolType()),
                              "Silent connection %s let go after %u ms", address, idleTimeoutMs_);
        setRemovalRequested(true);
        return true;
    }
    // A peer that closed only its sending side still reads: its last
    // replies go out before the connection does. One cut off for not
    // reading is written nothing more, so nothing of it is still to go.
    // (The client mutex is not held here: the coordinator takes its own
    // lock before the client's.)
    const auto repliesDelivered = [this] {
        return messageCoordinatorInstance == nullptr ||
               !messageCoordinatorInstance->hasRepliesToDeliver(this);
    };
    if (isCutOff()) {
        return repliesDelivered();
    }
    // A peer that sent its last requests and closed at once: they are read
    // in a later pass than the one that finds the connection closed. Only
    // a connection that hung up is asked: a socket call for every client
    // on every pass would cost the reading thread more than the reads.
    if (!hasHungUp() || !getStream()->isClosed() || getStream()->getAvailableDataLength() > 0) {
        return false;
    }
    return repliesDelivered();
}

TcpClientHandler::Input TcpProtocolClient::processIncomingData()
{
    if (isRemovalRequested() || isCutOff()) {
        return discardIncoming();
    }
    MessageBatch batch(messageCoordinatorInstance);
    char* buffer = getReceiveBuffer();
    // One byte stays free for the terminating zero. Every path below leaves
    // room behind the held bytes, or has the connection dropped.
    int count = 0;
    const Input input =
        readStream(buffer + receivedCount_, kReceiveBufferSize - 1 - receivedCount_, &count);
    if (count < 0 && input == Input::Taken) {
        CpuLog::getLog()->log(Log::Error, kTcpTag, 0, "Reading stream failed");
    }
    if (count <= 0) {
        return input;
    }
    receivedCount_ += static_cast<unsigned int>(count);
    buffer[receivedCount_] = '\0';
    if (idleTimeoutMs_ != 0) {
        // Only a client that may be let go for its silence needs the time.
        lastHeard_ = std::chrono::steady_clock::now();
    }

    if (state_.load() == StateUndecided) {
        decideTransport();
    }
    switch (state_.load()) {
        case StatePlain:
            getCommandBuffer()->processRawData(buffer, receivedCount_);
            receivedCount_ = 0;
            break;
        case StateWebSocket:
            processWebSocketData();
            break;
        case StateRefused:
            // Answered and to be dropped: what it sent is no command.
            receivedCount_ = 0;
            break;
        case StateUndecided:
            break;
    }
    return Input::Taken;
}

void TcpProtocolClient::connectionLost()
{
    // Nothing reaches the peer any more: what it asked for and has not
    // started is dropped unanswered, as for a client cut off, instead of
    // keeping the processor busy for nobody.
    setRemovalRequested(true);
    if (messageCoordinatorInstance != nullptr) {
        messageCoordinatorInstance->dropQueuedRequests(this);
    }
}

void TcpProtocolClient::decideTransport()
{
    char* buffer = getReceiveBuffer();
    // The buffer holds at most kReceiveBufferSize - 1 bytes and a terminator.
    const int detected =
        overlay_.detectWebSocket(buffer, static_cast<unsigned int>(std::strlen(buffer)));
    switch (detected) {
        case WebSocketOverlay::DetectWait:
            if (std::memchr(buffer, '\0', receivedCount_) != nullptr) {
                // A NUL before the request is complete: no request holds
                // one. Within the first line these are plain lines; behind
                // an HTTP request line they are still that request's.
                if (overlay_.hasRequestLine()) {
                    refuseHttpRequest("HTTP request", false);
                } else {
                    state_.store(StatePlain);
                }
                return;
            }
            if (receivedCount_ >= kReceiveBufferSize - 1) {
                // The request can never end within the buffer: waiting for
                // more would only wake every wait for nothing.
                CpuLog::getLog()->log(Log::Error, kTcpTag, 0, "WebSocket opening request too long");
                receivedCount_ = 0;
                setRemovalRequested(true);
            }
            return;
        case WebSocketOverlay::DetectWebSocket: {
            if (!isOriginAdmitted()) {
                refuseHttpRequest("WebSocket opening request", true);
                return;
            }
            char opening[kOpeningResponseSize];
            const int length = overlay_.getOpeningResponseMessage(opening, sizeof opening);
            // A failed write is logged and has the connection dropped.
            if (length <= 0 || static_cast<unsigned int>(length) >= sizeof opening) {
                dropAfterFailedWrite();
            } else {
                (void)writeAll(opening, static_cast<unsigned int>(length));
            }
            // A client may send its first frames in the same write as the
            // request: they are decoded next.
            const unsigned int requestLength = overlay_.getRequestLength();
            receivedCount_ = requestLength < receivedCount_ ? receivedCount_ - requestLength : 0;
            std::memmove(buffer, buffer + requestLength, receivedCount_);
            buffer[receivedCount_] = '\0';
            state_.store(StateWebSocket);
            return;
        }
        case WebSocketOverlay::DetectPlain:
            state_.store(StatePlain);
            return;
        default:
            // Another method, or a GET without version 13 or key: a page's
            // form or fetch, whose body would otherwise be read as lines.
            refuseHttpRequest("HTTP request", !isOriginAdmitted());
            return;
    }
}

bool TcpProtocolClient::isOriginAdmitted() const
{
    // Without a policy of the set-up's the rule still holds.
    static const WebSocketOriginPolicy kNoNames;
    const WebSocketOriginPolicy& policy = originPolicy_ != nullptr ? *originPolicy_ : kNoNames;
    // The address the peer reached the device at is one of the device's own.
    sockaddr_in local = {};
    socklen_t length = sizeof local;
    std::string localAddress;
    if (::getsockname(getStream()->getRawFileDescriptor(), reinterpret_cast<sockaddr*>(&local),
                      &length) == 0 &&
        local.sin_family == AF_INET) {
        localAddress = IpV4Address(local.sin_addr.s_addr).getAsString();
    }
    return policy.admits(overlay_.getOriginRequest(), localAddress);
}

void TcpProtocolClient::refuseHttpRequest(const char* what, bool foreign)
{
    char address[kAddressTextSize];
    getStream()->getRemoteAddress()->getAddressAsString(address, sizeof address);
    // The origin is the page's text: only the peer is named.
    CpuLog::getLog()->log(Log::Warning, kTcpTag, 0, "%s from %s refused: %s", what, address,
                          foreign ? "foreign origin" : "no valid WebSocket opening request");
    const char* answer = foreign ? kForbiddenResponse : kBadRequestResponse;
    // An empty socket takes the short answer whole; what it does not take
    // goes with the connection.
    (void)writeAll(answer, static_cast<unsigned int>(std::strlen(answer)));
    receivedCount_ = 0;
    state_.store(StateRefused);
    setRemovalRequested(true);
}

bool TcpProtocolClient::hasBeenSilentTooLong() const
{
    return idleTimeoutMs_ != 0 && std::chrono::steady_clock::now() - lastHeard_ >=
                                      std::chrono::milliseconds(idleTimeoutMs_);
}

void TcpProtocolClient::processWebSocketData()
{
    char* buffer = getReceiveBuffer();
    while (receivedCount_ > 0 && !isRemovalRequested()) {
        char decoded[kReceiveBufferSize];
        unsigned int decodedLength = 0;
        WebSocketPacket control;
        const int consumed = overlay_.decode(buffer, receivedCount_, decoded, sizeof decoded,
                                             &control, &decodedLength);
        if (consumed < 0) {
            const uint64_t announced = WebSocketPacketFactory::getAnnouncedFrameLength(
                reinterpret_cast<const uint8_t*>(buffer), receivedCount_);
            if (announced > kReceiveBufferSize - 1) {
                // It can never be read whole; the buffer would stay full.
                CpuLog::getLog()->log(Log::Error, kTcpTag, 0,
                                      "WebSocket frame of %llu bytes does not fit",
                                      static_cast<unsigned long long>(announced));
                receivedCount_ = 0;
                closeWebSocket(kCloseMessageTooBig);
            }
            return;
        }
        const unsigned int used = static_cast<unsigned int>(consumed);
        std::memmove(buffer, buffer + used, receivedCount_ - used);
        receivedCount_ -= used;
        buffer[receivedCount_] = '\0';
        if (decodedLength != 0) {
            getCommandBuffer()->processRawData(decoded, decodedLength);
        }
        answerControlFrame(control);
    }
}

void TcpProtocolClient::answerControlFrame(const WebSocketPacket& frame)
{
    switch (frame.getOpcode()) {
        case WebSocketOpcodePing:
            if (frame.getPayloadLength() > kMaxControlPayload) {
                receivedCount_ = 0;
                closeWebSocket(kCloseProtocolError);
            } else {
                // A failed write has dropped the connection already.
                (void)writeFrame(WebSocketOpcodePong,
                                 reinterpret_cast<const char*>(frame.getPayload()),
                                 static_cast<unsigned int>(frame.getPayloadLength()));
            }
            break;
        case WebSocketOpcodeClose: {
            // The answer carries the peer's status back.
            const unsigned int length =
                frame.getPayloadLength() >= kCloseStatusLength ? kCloseStatusLength : 0;
            closeWebSocket(frame.getPayload(), length);
            receivedCount_ = 0;
            break;
        }
        default:
            break;
    }
}

void TcpProtocolClient::closeWebSocket(const uint8_t* status, unsigned int statusLength)
{
    {
        LockGuard guard(writeMutex_);
        if (!closeSent_.load()) {
            // Behind the replies already queued; the connection goes next,
            // so what the peer does not take now is not waited for.
            (void)queueFrame(WebSocketOpcodeClose, reinterpret_cast<const char*>(status),
                             statusLength);
            closeSent_.store(true);
            flushLocked();
        }
    }
    setRemovalRequested(true);
}

void TcpProtocolClient::closeWebSocket(uint16_t status)
{
    const uint8_t bytes[kCloseStatusLength] = {static_cast<uint8_t>(status >> 8),
                                               static_cast<uint8_t>(status & 0xFF)};
    closeWebSocket(bytes, sizeof bytes);
}

void TcpProtocolClient::serverStopping()
{
    if (state_.load() == StateWebSocket) {
        closeWebSocket(kCloseGoingAway);
    }
}

TcpClientHandler::Input TcpProtocolClient::discardIncoming()
{
    receivedCount_ = 0;
    int count = 0;
    // What is read is dropped; a failed read leaves nothing to drop.
    return readStream(getReceiveBuffer(), kReceiveBufferSize - 1, &count);
}

void TcpProtocolClient::sendResponse()
{
    queueOutput(response_);
    handOverRest(flushOutput());
    response_.clear();
}

void TcpProtocolClient::queueOutput(const String& text)
{
    const char* data = text.data();
    const unsigned int length = text.size();
    const TransportState state = state_.load();
    LockGuard guard(writeMutex_);
    if (closeSent_.load()) {
        // The peer has been told that nothing follows.
    } else if (state == StateWebSocket) {
        if (queueWebSocketResponse(data, length) < 0) {
            dropAfterFailedWrite();
        }
    } else if (state == StatePlain) {
        outgoing_.insert(outgoing_.end(), data, data + length);
        unsent_.store(outgoing_.size() - outgoingSent_);
    } else {
        CpuLog::getLog()->log(Log::Error, kTcpTag, static_cast<unsigned int>(state),
                              "Sending response in invalid WebSocket state");
    }
}

TcpProtocolClient::FlushResult TcpProtocolClient::flushOutput()
{
    LockGuard guard(writeMutex_);
    return flushLocked();
}

int TcpProtocolClient::getOutputWaitDescriptor(short* events) const
{
    *events = POLLOUT;
    return getStream() != nullptr ? getStream()->getRawFileDescriptor() : -1;
}

TcpProtocolClient::FlushResult TcpProtocolClient::flushLocked()
{
    while (outgoingSent_ < outgoing_.size()) {
        const ssize_t sent =
            ::send(getStream()->getRawFileDescriptor(), outgoing_.data() + outgoingSent_,
                   outgoing_.size() - outgoingSent_, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            outgoingSent_ += static_cast<std::size_t>(sent);
            unsent_.store(outgoing_.size() - outgoingSent_);
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return FlushResult::Pending;
        }
        dropAfterFailedWrite();
        emptyOutgoing();
        return FlushResult::Failed;
    }
    emptyOutgoing();
    if (hasHungUp() && getStream()->isOver()) {
        // A peer that had closed its side reset the connection as this
        // reached it: it is gone, and nothing more of it is to run. The
        // reset would tell the server thread too, a moment later.
        setRemovalRequested(true);
        return FlushResult::Failed;
    }
    return FlushResult::Done;
}

void TcpProtocolClient::emptyOutgoing()
{
    if (outgoing_.capacity() > kKeptOutputCapacity) {
        std::vector<char>().swap(outgoing_);
    } else {
        outgoing_.clear();
    }
    outgoingSent_ = 0;
    unsent_.store(0);
}

void TcpProtocolClient::handOverRest(FlushResult result)
{
    if (result == FlushResult::Pending && messageCoordinatorInstance != nullptr) {
        messageCoordinatorInstance->outputPending(this);
    }
}

void TcpProtocolClient::dropAfterFailedWrite()
{
    const int error = errno;
    CpuLog::getLog()->log(Log::Error, kTcpTag, static_cast<unsigned int>(-1),
                          "Sending response failed: %d", error);
    setRemovalRequested(true);
}

int TcpProtocolClient::queueWebSocketResponse(const char* text, unsigned int length)
{
    // What a WebSocket peer accepts as text: shortest forms only, no
    // surrogates, nothing beyond U+10FFFF.
    const bool isText = bxr::isValidUtf8(std::string_view(text, length));
    unsigned int offset = 0;
    while (offset < length) {
        unsigned int end = length - offset > kMaxFramePayload ? offset + kMaxFramePayload : length;
        if (isText && end < length) {
            // Each frame is a message of its own, and a text message must be
            // whole UTF-8: a character is not cut between two frames.
            unsigned int cut = end;
            for (unsigned int back = 0;
                 back < kMaxUtf8ContinuationBytes && isUtf8Continuation(text[cut]); ++back) {
                --cut;
            }
            if (!isUtf8Continuation(text[cut]) && cut > offset) {
                end = cut;
            }
        }
        if (queueFrame(isText ? WebSocketOpcodeText : WebSocketOpcodeBinary, text + offset,
                       end - offset) < 0) {
            return -1;
        }
        offset = end;
    }
    return static_cast<int>(length);
}

int TcpProtocolClient::queueFrame(WebSocketOpcode opcode, const char* payload, unsigned int length)
{
    if (closeSent_.load()) {
        return 0;
    }
    const std::size_t before = outgoing_.size();
    const unsigned int capacity = length + WebSocketPacketFactory::kMaxHeaderLength;
    outgoing_.resize(before + capacity);
    const int framed =
        encoder_.encode(payload, length, outgoing_.data() + before, capacity, opcode);
    outgoing_.resize(before + (framed > 0 ? static_cast<std::size_t>(framed) : 0));
    unsent_.store(outgoing_.size() - outgoingSent_);
    return framed < 0 ? -1 : framed;
}

int TcpProtocolClient::writeFrame(WebSocketOpcode opcode, const char* payload, unsigned int length)
{
    FlushResult result = FlushResult::Done;
    {
        LockGuard guard(writeMutex_);
        if (queueFrame(opcode, payload, length) < 0) {
            return -1;
        }
        result = flushLocked();
    }
    handOverRest(result);
    return result == FlushResult::Failed ? -1 : static_cast<int>(length);
}

int TcpProtocolClient::writeAll(const char* data, unsigned int length)
{
    FlushResult result = FlushResult::Done;
    {
        LockGuard guard(writeMutex_);
        outgoing_.insert(outgoing_.end(), data, data + length);
        unsent_.store(outgoing_.size() - outgoingSent_);
        result = flushLocked();
    }
    handOverRest(result);
    return result == FlushResult::Failed ? -1 : static_cast<int>(length);
}

#include "protocol/TcpProtocolClient.h"

#include "protocol/CommandBufferInterface.h"
#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/WebSocketPacket.h"
#include "protocol/WebSocketPacketFactory.h"
#include "runtime/CpuLog.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/SocketAddress.h"
#include "runtime/TcpStream.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr const char* kTag = "TCP";
constexpr unsigned int kAddressTextSize = 32;
// The close status is the first two payload bytes.
constexpr unsigned int kCloseStatusLength = 2;
// A UTF-8 sequence has at most three bytes behind its first.
constexpr unsigned int kMaxUtf8ContinuationBytes = 3;

bool isUtf8Continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// What a WebSocket peer accepts as text: shortest forms only, no
// surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(const char* text, unsigned int length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    unsigned int i = 0;
    while (i < length) {
        const unsigned char first = bytes[i];
        if (first < 0x80) {
            ++i;
            continue;
        }
        unsigned int follow = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (first >= 0xC2 && first <= 0xDF) {
            follow = 1;
        } else if (first >= 0xE0 && first <= 0xEF) {
            follow = 2;
            low = first == 0xE0 ? 0xA0 : 0x80;
            high = first == 0xED ? 0x9F : 0xBF;
        } else if (first >= 0xF0 && first <= 0xF4) {
            follow = 3;
            low = first == 0xF0 ? 0x90 : 0x80;
            high = first == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (length - i <= follow || bytes[i + 1] < low || bytes[i + 1] > high) {
            return false;
        }
        for (unsigned int k = 2; k <= follow; ++k) {
            if (!isUtf8Continuation(text[i + k])) {
                return false;
            }
        }
        i += follow + 1;
    }
    return true;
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
    timeval timeout;
    timeout.tv_sec = kSendTimeoutMs / 1000;
    timeout.tv_usec = (kSendTimeoutMs % 1000) * 1000;
    ::setsockopt(stream->getRawFileDescriptor(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    char address[kAddressTextSize];
    stream->getRemoteAddress()->getAddressAsString(address, sizeof address);
    CpuLog::getLog()->log(Log::Notice, kTag, static_cast<unsigned int>(getProtocolType()),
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
    if (getStream() != nullptr) {
        char address[kAddressTextSize];
        getStream()->getRemoteAddress()->getAddressAsString(address, sizeof address);
        CpuLog::getLog()->log(Log::Notice, kTag, static_cast<unsigned int>(getProtocolType()),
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
    // A peer that closed only its sending side still reads: its last
    // replies go out before the connection does. (The client mutex is not
    // held here: the coordinator takes its own lock before the client's.)
    if (messageCoordinatorInstance != nullptr &&
        messageCoordinatorInstance->hasRepliesToDeliver(this)) {
        return false;
    }
    return getStream()->isClosed();
}

void TcpProtocolClient::processIncomingData()
{
    if (isRemovalRequested()) {
        discardIncoming();
        return;
    }
    char* buffer = getReceiveBuffer();
    // One byte stays free for the terminating zero. Every path below leaves
    // room behind the held bytes, or has the connection dropped.
    const int count =
        getStream()->read(buffer + receivedCount_, kReceiveBufferSize - 1 - receivedCount_);
    if (count < 0) {
        CpuLog::getLog()->log(Log::Error, kTag, 0, "Reading stream failed");
        return;
    }
    receivedCount_ += static_cast<unsigned int>(count);
    buffer[receivedCount_] = '\0';

    if (state_.load() == StateUndecided) {
        decideTransport();
    }
    switch (state_.load()) {
        case StatePlain:
            getCommandBuffer()->processRawData(buffer);
            receivedCount_ = 0;
            break;
        case StateWebSocket:
            processWebSocketData();
            break;
        case StateRefused:
            CpuLog::getLog()->log(Log::Error, kTag, 0, "WebSocket detection failed");
            receivedCount_ = 0;
            break;
        case StateUndecided:
            break;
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
            if (receivedCount_ >= kReceiveBufferSize - 1) {
                // The request can never end within the buffer: waiting for
                // more would only wake every wait for nothing.
                CpuLog::getLog()->log(Log::Error, kTag, 0, "WebSocket opening request too long");
                receivedCount_ = 0;
                setRemovalRequested(true);
            }
            return;
        case WebSocketOverlay::DetectWebSocket: {
            char opening[kOpeningResponseSize];
            const int length = overlay_.getOpeningResponseMessage(opening, sizeof opening);
            if (length <= 0 || static_cast<unsigned int>(length) >= sizeof opening ||
                writeAll(opening, static_cast<unsigned int>(length)) < 0) {
                dropAfterFailedWrite();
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
            state_.store(StateRefused);
            return;
    }
}

void TcpProtocolClient::processWebSocketData()
{
    char* buffer = getReceiveBuffer();
    while (receivedCount_ > 0 && !isRemovalRequested()) {
        char decoded[kReceiveBufferSize];
        WebSocketPacket control;
        const int consumed =
            overlay_.decode(buffer, receivedCount_, decoded, sizeof decoded, &control);
        if (consumed < 0) {
            const uint64_t announced = WebSocketPacketFactory::getAnnouncedFrameLength(
                reinterpret_cast<const uint8_t*>(buffer), receivedCount_);
            if (announced > kReceiveBufferSize - 1) {
                // It can never be read whole; the buffer would stay full.
                CpuLog::getLog()->log(Log::Error, kTag, 0,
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
        if (decoded[0] != '\0') {
            getCommandBuffer()->processRawData(decoded);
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
            } else if (writeFrame(WebSocketOpcodePong,
                                  reinterpret_cast<const char*>(frame.getPayload()),
                                  static_cast<unsigned int>(frame.getPayloadLength())) < 0) {
                dropAfterFailedWrite();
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
            char frame[WebSocketPacketFactory::kMaxHeaderLength + kCloseStatusLength];
            const int length = encoder_.encode(reinterpret_cast<const char*>(status), statusLength,
                                               frame, sizeof frame, WebSocketOpcodeClose);
            if (length > 0) {
                getStream()->writeAll(frame, static_cast<unsigned int>(length));
            }
            closeSent_.store(true);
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

void TcpProtocolClient::discardIncoming()
{
    receivedCount_ = 0;
    getStream()->read(getReceiveBuffer(), kReceiveBufferSize - 1);
}

void TcpProtocolClient::sendResponse()
{
    const char* text = response.data();
    const unsigned int length = response.size();
    const TransportState state = state_.load();
    int result = 0;
    if (closeSent_.load()) {
        // The peer has been told that nothing follows.
    } else if (state == StateWebSocket) {
        result = sendWebSocketResponse(text, length);
    } else if (state == StatePlain) {
        result = writeAll(text, length);
    } else {
        CpuLog::getLog()->log(Log::Error, kTag, static_cast<unsigned int>(state),
                              "Sending response in invalid WebSocket state");
    }
    if (result < 0) {
        dropAfterFailedWrite();
    }
    response.clear();
}

void TcpProtocolClient::dropAfterFailedWrite()
{
    const int error = errno;
    CpuLog::getLog()->log(Log::Error, kTag, static_cast<unsigned int>(-1),
                          "Sending response failed: %d", error);
    // A peer that takes nothing within the send time-out would cost every
    // later write the same wait, on a thread that serves every client.
    setRemovalRequested(true);
}

int TcpProtocolClient::sendWebSocketResponse(const char* text, unsigned int length)
{
    const bool isText = isValidUtf8(text, length);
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
        if (writeFrame(isText ? WebSocketOpcodeText : WebSocketOpcodeBinary, text + offset,
                       end - offset) < 0) {
            return -1;
        }
        offset = end;
    }
    return static_cast<int>(length);
}

int TcpProtocolClient::writeFrame(WebSocketOpcode opcode, const char* payload, unsigned int length)
{
    char frame[kFrameBufferSize];
    LockGuard guard(writeMutex_);
    if (closeSent_.load()) {
        return 0;
    }
    const int framed = encoder_.encode(payload, length, frame, sizeof frame, opcode);
    if (framed < 0) {
        return -1;
    }
    const int written = getStream()->writeAll(frame, static_cast<unsigned int>(framed));
    return written == framed ? written : -1;
}

int TcpProtocolClient::writeAll(const char* data, unsigned int length)
{
    LockGuard guard(writeMutex_);
    const int written = getStream()->writeAll(data, length);
    return written == static_cast<int>(length) ? written : -1;
}

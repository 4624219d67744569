// Arbitrary bytes as what a peer sends on the BX3 port: the transport
// decides between plain lines and WebSocket, answers the opening request,
// decodes frames, answers pings and closes, and cuts the commands. The first
// byte sets into how many reads the rest is cut. Every command is answered at
// once with its own text, so replies go out through the framing as well. A
// crash, a sanitizer report or a command beyond the bound stops the run.

#include "FuzzSandbox.h"
#include "protocol/CommandBufferInterface.h"
#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/ProtocolPersonalityFactory.h"
#include "protocol/TcpProtocolClient.h"
#include "runtime/SocketAddress.h"
#include "runtime/SystemLog.h"
#include "runtime/TcpStream.h"

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kMaxReads = 8;

// Runs each request as it arrives: its reply is its own text.
class AnsweringCoordinator : public MessageCoordinatorInterface
{
public:
    void addResponse(ProtocolClient*, Response*) override {}
    void tryGetPrioStateMessage(CommandProcessor*) override {}
    void addActiveClient(ProtocolClient*) override {}
    void removeActiveClient(ProtocolClient*) override {}
    bool hasRepliesToDeliver(ProtocolClient*) override { return false; }
    void addMessage(ProtocolClient* client, const char* text) override
    {
        // The unfinished command is bounded, its line feed comes on top.
        if (std::strlen(text) > CommandBufferInterface::kMaxPendingLength + 1) {
            std::fprintf(stderr, "command of %zu bytes passed the bound\n", std::strlen(text));
            std::abort();
        }
        // Queued and flushed once per read, as the coordinator batches them.
        client->queueOutput(String(text));
        client->setRemoveable(true);
    }
};

AnsweringCoordinator coordinator;
// A connection's two ends, made once: a new pair per input costs more
// system time than the input itself. The client's replies go out through
// the socket; what the peer sends is handed over from memory.
int ends[2] = {-1, -1};

// What the client wrote is read and forgotten, so its writes never fill
// the socket. One read takes all a piece's replies: system calls cost more
// than the input here.
void drain(int fd)
{
    static char sink[1 << 18];
    while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) == static_cast<ssize_t>(sizeof sink)) {
    }
}

// The client's end of the kept connection, whose reads return what the
// peer sent of the current piece, as a socket holding just that piece
// would: a system call per read cost more than decoding what it returns.
class FedStream : public TcpStream
{
public:
    using TcpStream::TcpStream;
    // The descriptor stays open for the next input's client.
    ~FedStream() override { setToInvalid(); }

    void feed(const char* bytes, std::size_t length)
    {
        next_ = bytes;
        left_ = length;
    }
    int read(void* buffer, unsigned int length) override
    {
        const std::size_t count = left_ < length ? left_ : length;
        if (count == 0) {
            return 0;
        }
        std::memcpy(buffer, next_, count);
        next_ += count;
        left_ -= count;
        filled_ = count == length;
        return static_cast<int>(count);
    }
    // Only a read that took all it asked for can leave bytes of the piece,
    // as only then does the server thread read again at once.
    bool holdsMore() const { return filled_ && left_ != 0; }

private:
    const char* next_ = nullptr;
    std::size_t left_ = 0;
    bool filled_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Never the host's syslog; and no log line at all, as a datagram per
    // line would cost more than the input.
    enterFuzzSandbox();
    SystemLog::setMinimalLogLevel(Log::Fatal);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        std::abort();
    }
    ProtocolClient::messageCoordinatorInstance = &coordinator;
    ProtocolClient::notificationGenerator = nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    // A few reads per input: more would cost system calls, not coverage.
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    const std::size_t reads = 1 + data[0] % kMaxReads;
    const std::size_t readSize = length / reads + 1;

    const SocketAddress peer;
    auto* stream = new FedStream(ends[0], &peer);
    {
        TcpProtocolClient client(stream, ProtocolPersonalityFactory::build(ProtocolType::BX3),
                                 nullptr);
        for (std::size_t offset = 0; offset < length; offset += readSize) {
            const std::size_t piece = length - offset < readSize ? length - offset : readSize;
            stream->feed(bytes + offset, piece);
            // As the server thread does while the socket holds data.
            do {
                client.processIncomingData();
                client.flushOutput();
            } while (stream->holdsMore());
            drain(ends[1]);
        }
    }
    return 0;
}

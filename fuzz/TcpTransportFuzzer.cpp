// Arbitrary bytes as what a peer sends on the BX3 port: the transport
// decides between plain lines and WebSocket, answers the opening request,
// decodes frames, answers pings and closes, and cuts the commands. The first
// byte sets how the rest is cut into reads. Every command is answered at
// once with its own text, so replies go out through the framing as well. A
// crash, a sanitizer report or a command beyond the bound stops the run.

#include "protocol/CommandBufferInterface.h"
#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/ProtocolPersonalityFactory.h"
#include "protocol/TcpProtocolClient.h"
#include "runtime/SocketAddress.h"
#include "runtime/SystemLog.h"
#include "runtime/SystemRoot.h"
#include "runtime/TcpStream.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

char sandbox[] = "/tmp/zarn-fuzz-XXXXXX";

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
        client->setResponse(String(text));
        client->sendResponse();
        client->setRemoveable(true);
    }
};

AnsweringCoordinator coordinator;

// What the client wrote is read and forgotten, so its writes never fill
// the socket.
void drain(int fd)
{
    char sink[4096];
    while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Never the host's syslog; and no log line at all, as a datagram per
    // line would cost more than the input.
    if (mkdtemp(sandbox) == nullptr) {
        std::abort();
    }
    bxr::SystemRoot::set(sandbox);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(sandbox, ignored);
    });
    SystemLog::setMinimalLogLevel(Log::Fatal);
    ProtocolClient::messageCoordinatorInstance = &coordinator;
    ProtocolClient::notificationGenerator = nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t readSize = static_cast<std::size_t>(data[0]) * 64 + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        std::abort();
    }
    const SocketAddress peer;
    {
        TcpProtocolClient client(new TcpStream(ends[0], &peer),
                                 ProtocolPersonalityFactory::build(ProtocolType::BX3), nullptr);
        for (std::size_t offset = 0; offset < length; offset += readSize) {
            const std::size_t piece = length - offset < readSize ? length - offset : readSize;
            if (::send(ends[1], bytes + offset, piece, MSG_NOSIGNAL) !=
                static_cast<ssize_t>(piece)) {
                std::abort();
            }
            // As the server thread does while the socket holds data.
            while (client.getStream()->getAvailableDataLength() > 0) {
                client.processIncomingData();
                drain(ends[1]);
            }
        }
    }
    ::close(ends[1]);
    return 0;
}

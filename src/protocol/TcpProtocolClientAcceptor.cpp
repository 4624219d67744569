#include "protocol/TcpProtocolClientAcceptor.h"

#include "protocol/IpFilterInterface.h"
#include "protocol/ProtocolPersonality.h"
#include "protocol/ProtocolPersonalityFactory.h"
#include "protocol/TcpProtocolClient.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/SocketAddress.h"
#include "runtime/TcpStream.h"

#include <memory>

namespace {
std::map<unsigned short, ProtocolType> initialPortMap()
{
    return {{10001, ProtocolType::BX2},
            {6107, ProtocolType::BX3},
            {1123, ProtocolType::P2},
            {666, ProtocolType::Debug}};
}
}  // namespace

unsigned short TcpProtocolClientAcceptor::portBX2 = 10001;
unsigned short TcpProtocolClientAcceptor::portBX3 = 6107;
unsigned short TcpProtocolClientAcceptor::portExtron = 1123;
unsigned short TcpProtocolClientAcceptor::portDebug = 666;
std::map<unsigned short, ProtocolType> TcpProtocolClientAcceptor::protocolPortMap =
    initialPortMap();
IpFilterInterface* TcpProtocolClientAcceptor::ipFilter = nullptr;
const WebSocketOriginPolicy* TcpProtocolClientAcceptor::originPolicy = nullptr;

void TcpProtocolClientAcceptor::initProtocolPortMap()
{
    protocolPortMap = initialPortMap();
}

TcpClientHandler* TcpProtocolClientAcceptor::getNewClient()
{
    std::unique_ptr<TcpStream> stream(acceptConnection());
    if (!stream) {
        return nullptr;
    }
    const unsigned short port = getPort();
    auto entry = protocolPortMap.find(port);
    if (entry == protocolPortMap.end()) {
        CpuLog::getLog()->log(Log::Warning, "CPU", port, "Port not supported!");
        return nullptr;
    }
    const ProtocolType type = entry->second;
    const SocketAddress* peer = stream->getRemoteAddress();
    if (ipFilter != nullptr && !ipFilter->isProtocolOnIpAllowed(peer->getIpAddress(), type)) {
        char text[SocketAddress::kTextSize];
        peer->getAddressAsString(text, sizeof text);
        CpuLog::getLog()->log(Log::Warning, "CPU", 0, "Connection not allowed on port %d from %s!",
                              port, text);
        return nullptr;
    }
    std::unique_ptr<ProtocolPersonality> personality = ProtocolPersonalityFactory::build(type);
    if (!personality) {
        // A protocol without a personality could not take a single command.
        CpuLog::getLog()->log(Log::Warning, "CPU", port, "Port not supported!");
        return nullptr;
    }
    auto* client = new TcpProtocolClient(stream.release(), std::move(personality), nullptr);
    client->setIdleTimeoutMs(idleTimeoutMs_);
    client->setOriginPolicy(originPolicy);
    return client;
}

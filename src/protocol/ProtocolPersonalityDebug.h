#pragma once

#include "protocol/ProtocolClientData.h"
#include "protocol/ProtocolPersonality.h"

#include <memory>

class DebugProtocolServer;

// Braced debug commands, answered at once on the thread that read them by
// the client's own debug server; debug clients receive no notifications.
class ProtocolPersonalityDebug : public ProtocolPersonality
{
public:
    class ClientData : public ProtocolClientData
    {
    public:
        ClientData();
        ~ClientData() override;
        DebugProtocolServer* getProtoServer() const { return protoServer_.get(); }

    private:
        std::unique_ptr<DebugProtocolServer> protoServer_;
    };

    ProtocolPersonalityDebug();
    ~ProtocolPersonalityDebug() override;

    std::unique_ptr<CommandBufferInterface> init(ProtocolClient* client) override;
    void handleCommand(ProtocolClient* client, const String& command) override;
    ProtocolType getProtocolType() const override { return ProtocolType::Debug; }
    ProtocolClientData* getProtocolClientData() override { return protocolClientData_.get(); }

private:
    std::unique_ptr<ClientData> protocolClientData_;
};

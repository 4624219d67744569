#pragma once

#include "protocol/ProtocolPersonality.h"

// BX3 lines go to the message coordinator, which has the command processor
// run them; notifications are BX3 CHG/NEW/DEL lines.
class ProtocolPersonalityBX3 : public ProtocolPersonality
{
public:
    std::unique_ptr<CommandBufferInterface> init(ProtocolClient* client) override;
    void handleCommand(ProtocolClient* client, const String& command) override;
    ProtocolType getProtocolType() const override { return ProtocolType::BX3; }
    NotificationTextGenerator getNotificationGenerator() const override;
};

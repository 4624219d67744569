#pragma once

#include "protocol/ProtocolType.h"
#include "protocol/Response.h"
#include "runtime/String.h"

#include <cstdint>
#include <list>
#include <set>

// One notification text shared by every client of one protocol that has to
// receive it; it may be deleted once the last of them has written it.
class ProtocolNotification : public Response
{
public:
    explicit ProtocolNotification(const char* commandPath);
    ~ProtocolNotification() override;

    bool isDeletable() override;
    void setReadyForClient() override;
    bool isReadyForClient(ProtocolClient* client) override;
    void setHandledByClient(ProtocolClient* client) override;

    void addRemainingSubscribers(const std::list<ProtocolClient*>& clients);
    // Saturates at 255.
    std::uint8_t getRemainingSubscribers() const;

    void setProtocolType(ProtocolType type) { protocolType_ = type; }
    ProtocolType getProtocolType() const { return protocolType_; }
    void setCommandPath(const char* path) { commandPath_.setValue(path); }
    const String& getCommandPath() const { return commandPath_; }

private:
    ProtocolType protocolType_;
    bool readyForClient_;
    String commandPath_;
    std::set<ProtocolClient*> remainingSubscribers_;
};

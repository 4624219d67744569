#pragma once

// The smallest stand-ins the protocol suites share: a client that drops
// what it is sent, a message that does nothing, an identity with fixed
// texts, and a client's subscriptions as the notification generator holds
// them.
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/TreeTexts.h"
#include "protocol/ControllerIdentityInterface.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/ProtocolClient.h"
#include "protocol/ProtocolMessage.h"

#include <string>
#include <utility>
#include <vector>

namespace protocol_test {

class SilentClient : public ProtocolClient
{
public:
    void sendResponse() override { response_.clear(); }
};

class PlainMessage : public ProtocolMessage
{
public:
    using ProtocolMessage::ProtocolMessage;
    bool execute() override { return true; }
};

class FixedIdentity : public ControllerIdentityInterface
{
public:
    FixedIdentity(std::string product, std::string serial)
        : product_(std::move(product)), serial_(std::move(serial))
    {}
    std::string getProductName() const override { return product_; }
    std::string getSerialNumberAsString() const override { return serial_; }

private:
    std::string product_;
    std::string serial_;
};

inline std::vector<std::string> subscriptionsOf(ProtocolClient* client)
{
    ChildNodeNameList list;
    NotificationGenerator::getInstance()->getClientSubscriptions(client, list);
    return tree_test::namesOf(list);
}

}  // namespace protocol_test

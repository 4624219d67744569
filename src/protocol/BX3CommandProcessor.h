#pragma once

#include "protocol/BX3CommandParser.h"
#include "protocol/BX3ResponseGenerator.h"
#include "protocol/CommandProcessor.h"
#include "runtime/String.h"

class Bx3ProtocolMessage;

// The processor of BX3 requests: parse, login gate, the redundancy hook,
// execution against the tree, subscription bookkeeping and the reply text.
class BX3CommandProcessor : public CommandProcessor
{
public:
    // Clients start logged in unless this is set; nothing in the daemon sets it.
    static bool loginRequired;

    explicit BX3CommandProcessor(const char* name);
    ~BX3CommandProcessor() override;

    ProtocolType getProtocolType() override { return ProtocolType::BX3; }
    void handleCommandDefinedByProtocol() override;

protected:
    // False: the client may not make this request.
    bool preFilterQuery();
    void executeCommand();
    void postFilterQuery() {}
    void handleSubscription(bool open);
    void generateResponse();

private:
    void offerToRedundancy();

    Bx3ProtocolMessage* currentBx3Message_;
    BX3CommandParser parser_;
    BX3ResponseGenerator generator_;
    // Reused for every request handed to the redundancy hook.
    String redundancyText_;
};

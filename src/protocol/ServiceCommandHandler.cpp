/*
 * Answers a SERVICE request: an empty payload lists the sub-commands, while a blank and a name,
 * with or without "=value", run one. Parsing fills a Request that lives for one call, and
 * execution works from that alone. The last given value is the only state requests share; it is
 * copied out under its mutex, so execution needs no lock.
 */
#include "protocol/ServiceCommandHandler.h"

#include "protocol/Bx3ProtocolMessage.h"
#include "protocol/ProtocolClient.h"
#include "runtime/LockGuard.h"

#include <cstring>

Bx3ErrorCodes_t ServiceCommandHandler::executeServiceCommand(Bx3ProtocolMessage* message)
{
    if (message == nullptr) {
        return BX3_INTERNAL_ERROR;
    }
    Request request{message, SubCommandNone, String()};
    if (!identifySubCommand(request)) {
        return BX3_NOT_EXISTS;
    }
    if (request.subCommand == SubCommandList) {
        return executeListServiceSubcommands(request);
    }
    return executeShowHiddenSwitch(request);
}

bool ServiceCommandHandler::identifySubCommand(Request& request)
{
    const char* payload = request.message->getServicePayload().data();
    if (*payload == '\0') {
        request.subCommand = SubCommandList;
        return true;
    }
    if (*payload != ' ') {
        return false;
    }
    const char* name = payload + 1;
    const char* equals = std::strchr(name, '=');
    // In " ShowHidden=1" the name is the 10 characters between the blank and "=".
    std::size_t nameLength =
        equals != nullptr ? static_cast<std::size_t>(equals - name) : std::strlen(name);
    for (const SubCommandEntry& entry : BX3ServiceSubCommandMap) {
        // Without the length test a prefix would match: strncmp over the 4 characters of "Show"
        // finds no difference.
        if (std::strlen(entry.name) == nameLength &&
            std::strncmp(entry.name, name, nameLength) == 0) {
            request.subCommand = entry.type;
            // Storing and copying share one lock, so a request that gives a value runs with its
            // own, not with one stored by another client in between.
            LockGuard guard(valueMutex_);
            if (equals != nullptr) {
                value_.setValue(equals + 1);
            }
            request.value = value_;
            return true;
        }
    }
    return false;
}

Bx3ErrorCodes_t ServiceCommandHandler::executeListServiceSubcommands(Request& request)
{
    String listing;
    for (const SubCommandEntry& entry : BX3ServiceSubCommandMap) {
        listing.append(entry.name);
        listing.append("\r\n");
    }
    request.message->setResponse(listing);
    return BX3_OK;
}

Bx3ErrorCodes_t ServiceCommandHandler::executeShowHiddenSwitch(Request& request)
{
    const char* value = request.value.data();
    bool on = std::strcmp(value, "1") == 0;
    if (!on && std::strcmp(value, "0") != 0) {
        return BX3_INVALID_VALUE;
    }
    ProtocolClient* client = request.message->getOwner();
    if (client != nullptr) {
        client->setShowHidden(on);
    }
    return BX3_OK;
}

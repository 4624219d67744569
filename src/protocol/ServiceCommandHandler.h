#pragma once

#include "runtime/Bx3ErrorCodes.h"
#include "runtime/String.h"

#include <array>

class Bx3ProtocolMessage;

// Maintenance sub-commands of the SERVICE request, outside the node tree.
// A sub-command acts on the client that sent it and on nothing else.
class ServiceCommandHandler
{
public:
    enum ServiceSubCommandType { SubCommandNone = 0, SubCommandList = 1, SubCommandShowHidden = 2 };

    static constexpr const char* BX3ServiceCommandString_SHOW_HIDDEN = "ShowHidden";

    struct SubCommandEntry
    {
        const char* name;
        ServiceSubCommandType type;
    };
    static constexpr std::array<SubCommandEntry, 1> BX3ServiceSubCommandMap = {{
        {BX3ServiceCommandString_SHOW_HIDDEN, SubCommandShowHidden},
    }};

    ServiceCommandHandler() = default;
    virtual ~ServiceCommandHandler() = default;

    // 0, 2 when the payload names no sub-command, 4 for a bad value.
    [[nodiscard]] Bx3ErrorCodes_t executeServiceCommand(Bx3ProtocolMessage* message);

private:
    // Everything a sub-command reads comes from its own request, so that
    // concurrent clients never see each other's values.
    struct Request
    {
        Bx3ProtocolMessage* message;
        ServiceSubCommandType subCommand;
        String value;
    };

    static bool identifySubCommand(Request& request);
    [[nodiscard]] static Bx3ErrorCodes_t executeListServiceSubcommands(Request& request);
    [[nodiscard]] static Bx3ErrorCodes_t executeShowHiddenSwitch(Request& request);
};

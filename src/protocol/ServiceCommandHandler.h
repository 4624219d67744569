#pragma once

#include "runtime/Bx3ErrorCodes.h"
#include "runtime/Mutex.h"
#include "runtime/String.h"

#include <array>

class Bx3ProtocolMessage;

// Maintenance sub-commands of the SERVICE request, outside the node tree.
// A sub-command switches only the client that sent it; the value a bare
// "ShowHidden" uses is the one any client gave last.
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
    // What one request works on: its own message, and the value as it stood
    // once the request had given its own.
    struct Request
    {
        Bx3ProtocolMessage* message;
        ServiceSubCommandType subCommand;
        String value;
    };

    bool identifySubCommand(Request& request);
    [[nodiscard]] static Bx3ErrorCodes_t executeListServiceSubcommands(Request& request);
    [[nodiscard]] static Bx3ErrorCodes_t executeShowHiddenSwitch(Request& request);

    // The text behind "=" of the last sub-command that had one, from any
    // client; empty at start, never cleared. A leaf lock: nothing else is
    // taken while it is held, so a second processor could never race on it.
    Mutex valueMutex_;
    String value_;
};

#pragma once

#include "runtime/String.h"

class Bx3ClientCommand;

// The text of a command to a board, without signature: keyword, path and
// the pieces of its kind, ending in CR LF. Holds no state; one instance
// serves every board and thread.
//
// Values and CALL arguments are escaped here, whoever hands them in: a
// value holding a line end or a "#" can never become a second command or
// a forged signature on the board link.
class Bx3CommandGenerator
{
public:
    String genBx3Command(const Bx3ClientCommand* command) const;

    // A node name as a board path: "/" in front unless it has one, so the
    // empty name is the board's root "/". Subscriptions are counted under
    // this text, the one the board reports its changes with.
    static String remotePath(const char* nodeName);

private:
    String genGetCommand(const Bx3ClientCommand* command) const;
    String getGetvirtualCommand() const;
    String genGetAllCommand(const Bx3ClientCommand* command) const;
    String genSetCommand(const Bx3ClientCommand* command) const;
    String genCallCommand(const Bx3ClientCommand* command) const;
    String genManCommand(const Bx3ClientCommand* command) const;
    String genSubscribeCommand(const Bx3ClientCommand* command) const;
};

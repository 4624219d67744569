#pragma once

#include "Fwp2Protocol.pb.h"

#include <google/protobuf/arena.h>

#include <string>

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// One request to a board's updater: a Command envelope in an arena of the
// object's own, so the envelope, its member and every record inside go in
// one step with the object. The command classes fill the member in their
// constructors; a command belongs to its caller for one exchange.
class CommandBase
{
public:
    // Member n of the envelope.
    enum CommandType {
        RESET = 1,
        GETUID = 2,
        SETUID = 3,
        GETMODE = 4,
        SETMODE = 5,
        GETFIRMWARELIST = 6,
        GETFIRMWAREVERSION = 7,
        SETFIRMWAREVERSION = 8,
        ERASEFIRMWARE = 9,
        GETERASESTATUS = 10,
        GETPACKAGEVERSION = 11,
        SETPACKAGEVERSION = 12,
        GETIPSETTINGS = 13,
        SETIPSETTINGS = 14,
        GETLABEL = 15,
        SETLABEL = 16,
        GETLASTERROR = 17,
        GETSTATISTICS = 18,
        GETTESTPOINT = 19,
        SETTESTPOINT = 20,
        GETCPUINFO = 21,
    };

    // The request datagram: a varint32 length, then the envelope.
    class Encoder
    {
    public:
        virtual ~Encoder() = default;

        // Written with the partial serialiser: a member lacking a required
        // field (an incomplete identity or version record) goes out with
        // the fields it has. "" only when the stream failed.
        static std::string encodeMessage(const CommandBase* command);
    };

    // A type outside 1-21 stops the process.
    explicit CommandBase(CommandType type);
    virtual ~CommandBase();
    CommandBase(const CommandBase&) = delete;
    CommandBase& operator=(const CommandBase&) = delete;

    // Selects the member of that number (an empty one, replacing another);
    // false and nothing changed outside 1-21.
    bool setCommandType(CommandType type);
    // The member the envelope holds now.
    CommandType getCommandType() const;
    const Brennix::Fwp2Protocol::Command* getFwp2command() const { return command_; }

protected:
    Brennix::Fwp2Protocol::Command* command() { return command_; }

private:
    google::protobuf::Arena arena_;
    Brennix::Fwp2Protocol::Command* command_;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol

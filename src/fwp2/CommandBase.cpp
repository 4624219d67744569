/*
 * Builds request envelopes and turns them into datagrams. The constructor creates the envelope and
 * selects its member through a table of protobuf accessors; encodeMessage later writes the
 * envelope behind its length. The type is not stored separately: getCommandType reads back which
 * member is set.
 */
#include "fwp2/CommandBase.h"

#include "runtime/OsSystem.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <array>

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

namespace {

using Envelope = Brennix::Fwp2Protocol::Command;

// These bounds size and guard kSelectMember. A new type needs a higher kLastType and a table entry
// at its position; with too few entries the code still compiles and leaves null pointers at the
// end.
constexpr unsigned kFirstType = CommandBase::RESET;
constexpr unsigned kLastType = CommandBase::GETCPUINFO;

// Selecting member n, by n - 1: the mutable accessor creates an empty member
// in the envelope's arena and drops another one.
const std::array<void (*)(Envelope&), kLastType> kSelectMember = {{
    [](Envelope& c) { c.mutable_reset(); },
    [](Envelope& c) { c.mutable_getuid(); },
    [](Envelope& c) { c.mutable_setuid(); },
    [](Envelope& c) { c.mutable_getmode(); },
    [](Envelope& c) { c.mutable_setmode(); },
    [](Envelope& c) { c.mutable_getfirmwarelist(); },
    [](Envelope& c) { c.mutable_getfirmwareversion(); },
    [](Envelope& c) { c.mutable_setfirmwareversion(); },
    [](Envelope& c) { c.mutable_erasefirmware(); },
    [](Envelope& c) { c.mutable_geterasestatus(); },
    [](Envelope& c) { c.mutable_getpackageversion(); },
    [](Envelope& c) { c.mutable_setpackageversion(); },
    [](Envelope& c) { c.mutable_getipsettings(); },
    [](Envelope& c) { c.mutable_setipsettings(); },
    [](Envelope& c) { c.mutable_getlabel(); },
    [](Envelope& c) { c.mutable_setlabel(); },
    [](Envelope& c) { c.mutable_getlasterror(); },
    [](Envelope& c) { c.mutable_getstatistics(); },
    [](Envelope& c) { c.mutable_gettestpoint(); },
    [](Envelope& c) { c.mutable_settestpoint(); },
    [](Envelope& c) { c.mutable_getcpuinfo(); },
}};

bool isCommandType(unsigned type)
{
    return type >= kFirstType && type <= kLastType;
}

}  // namespace

std::string CommandBase::Encoder::encodeMessage(const CommandBase* command)
{
    const Envelope& message = *command->getFwp2command();
    std::string datagram;
    bool failed;
    {
        // A 300-byte envelope gets the two-byte prefix AC 02, 302 bytes in all. The streams live
        // in this inner block because their destructors must run before the string is returned.
        google::protobuf::io::StringOutputStream stream(&datagram);
        google::protobuf::io::CodedOutputStream output(&stream);
        // The size pass also caches the members' sizes for the write.
        output.WriteVarint32(static_cast<std::uint32_t>(message.ByteSizeLong()));
        failed = !message.SerializePartialToCodedStream(&output) || output.HadError();
    }  // the coded stream trims the string as it goes
    return failed ? std::string() : datagram;
}

// arena_ is declared before command_, so it exists when the envelope is created in it. The arena
// also frees the envelope; command_ must not be deleted.
CommandBase::CommandBase(CommandType type)
    : command_(google::protobuf::Arena::CreateMessage<Envelope>(&arena_))
{
    const bool selected = setCommandType(type);
    Os::System::verify(selected, "Invalid Fwp2CommandType!");
}

CommandBase::~CommandBase() = default;

bool CommandBase::setCommandType(CommandType type)
{
    // Unsigned, so that a negative value turns huge and fails the range check, as 0 does.
    const unsigned number = static_cast<unsigned>(type);
    if (!isCommandType(number)) {
        return false;
    }
    // SETUID, 3, calls entry 2, mutable_setuid. Selecting the member that is already set keeps its
    // contents.
    kSelectMember[number - 1](*command_);
    return true;
}

CommandBase::CommandType CommandBase::getCommandType() const
{
    return static_cast<CommandType>(command_->command_case());
}

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol

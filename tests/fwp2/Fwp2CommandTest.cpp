// The command classes and the request datagrams the encoder makes of them.
#include "Fwp2TestSupport.h"
#include "fwp2/commands/EraseFirmware.h"
#include "fwp2/commands/GetCpuInfo.h"
#include "fwp2/commands/GetEraseStatus.h"
#include "fwp2/commands/GetFirmwareList.h"
#include "fwp2/commands/GetFirmwareVersion.h"
#include "fwp2/commands/GetIpSettings.h"
#include "fwp2/commands/GetLabel.h"
#include "fwp2/commands/GetLastError.h"
#include "fwp2/commands/GetMode.h"
#include "fwp2/commands/GetPackageVersion.h"
#include "fwp2/commands/GetStatistics.h"
#include "fwp2/commands/GetTestPoint.h"
#include "fwp2/commands/GetUid.h"
#include "fwp2/commands/Reset.h"
#include "fwp2/commands/SetFirmwareVersion.h"
#include "fwp2/commands/SetIpSettings.h"
#include "fwp2/commands/SetLabel.h"
#include "fwp2/commands/SetMode.h"
#include "fwp2/commands/SetPackageVersion.h"
#include "fwp2/commands/SetTestPoint.h"
#include "fwp2/commands/SetUid.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace PbFwp2Protocol::Linux::Command;
using fwp2_test::bytes;
using fwp2_test::hex;

// Renders the encoded request as spaced hex, so a mismatch can be read byte by byte. The first
// byte counts the bytes after it: in "04 0A 02 08 01" the 04 covers the protobuf message 0A 02 08
// 01, whose 0A opens field 1 with a length of 2.
std::string datagram(const CommandBase& command)
{
    return hex(CommandBase::Encoder::encodeMessage(&command));
}

// One row of the table: how to build a command, the type it must report and the bytes it must
// encode to.
struct CommandCase
{
    // A factory rather than an object, because the row then stays copyable for the initializer
    // list while the command itself is built inside the loop. Lambdas that capture by reference
    // need the test's locals to outlive the table.
    std::function<std::unique_ptr<CommandBase>()> make;
    CommandBase::CommandType type;
    // Not owned. Rows built from c_str() point into strings of the test body, which must stay
    // alive and unchanged until the loop ends.
    const char* datagram;
};

// The tags run through fields 1 to 21, one for each command class. From field 16 on a tag takes
// two bytes: (16 << 3) | 2 is 130, written 82 01, so an empty GetLastError is 3 bytes long where
// an empty GetMode is 2.
TEST(Fwp2Command, EveryClassSelectsItsMemberAndEncodesToItsDatagram)
{
    const std::string name = "cpu_application.bin";
    // The 19 characters of the name, hence the length 13 in hex before them below.
    const std::string nameBytes = "63 70 75 5F 61 70 70 6C 69 63 61 74 69 6F 6E 2E 62 69 6E";
    PbUid2::PbFirmwareVersion version;
    version.setMajorVersion(1);
    version.setMinorVersion(4);
    PbUid2::PbPackageVersion package;
    package.setMajorVersion(2);
    package.setMinorVersion(0);
    // Lengths nest from the inside out: 19 name bytes, plus tag and length make 21 (15), plus the
    // member's own tag and length make 23 (17). A different name changes all three.
    const std::string getVersion = "17 3A 15 0A 13 " + nameBytes;
    // The version adds six bytes, 12 04 08 01 10 04, so the outer lengths grow to 1B and 1D.
    const std::string setVersion = "1D 42 1B 0A 13 " + nameBytes + " 12 04 08 01 10 04";
    const std::string erase = "17 4A 15 0A 13 " + nameBytes;
    const CommandCase cases[] = {
        {[] { return std::make_unique<Reset>(Brennix::Fwp2Protocol::IMMEDIATE_RESTART); },
         CommandBase::RESET, "04 0A 02 08 01"},
        {[] { return std::make_unique<GetUid>(0); }, CommandBase::GETUID, "04 12 02 08 00"},
        {[] { return std::make_unique<SetUid>(PbUid2::PbUid2(), 0); }, CommandBase::SETUID,
         "06 1A 04 08 00 12 00"},
        {[] { return std::make_unique<GetMode>(); }, CommandBase::GETMODE, "02 22 00"},
        {[] { return std::make_unique<SetMode>(Brennix::Fwp2Protocol::UPDATE_MODE); },
         CommandBase::SETMODE, "04 2A 02 08 14"},
        {[] { return std::make_unique<SetMode>(Brennix::Fwp2Protocol::APPLICATION_MODE); },
         CommandBase::SETMODE, "04 2A 02 08 1E"},
        {[] { return std::make_unique<GetFirmwareList>(); }, CommandBase::GETFIRMWARELIST,
         "02 32 00"},
        {[&] { return std::make_unique<GetFirmwareVersion>(name); },
         CommandBase::GETFIRMWAREVERSION, getVersion.c_str()},
        {[&] { return std::make_unique<SetFirmwareVersion>(name, version); },
         CommandBase::SETFIRMWAREVERSION, setVersion.c_str()},
        {[&] { return std::make_unique<EraseFirmware>(name); }, CommandBase::ERASEFIRMWARE,
         erase.c_str()},
        {[] { return std::make_unique<GetEraseStatus>(); }, CommandBase::GETERASESTATUS,
         "02 52 00"},
        {[] { return std::make_unique<GetPackageVersion>(); }, CommandBase::GETPACKAGEVERSION,
         "02 5A 00"},
        {[&] { return std::make_unique<SetPackageVersion>(package); },
         CommandBase::SETPACKAGEVERSION, "08 62 06 0A 04 08 02 10 00"},
        {[] { return std::make_unique<GetIpSettings>(1); }, CommandBase::GETIPSETTINGS,
         "04 6A 02 08 01"},
        {[] {
             return std::make_unique<SetIpSettings>(false, IpV4Address("192.168.1.10"),
                                                    IpV4Address("255.255.255.0"),
                                                    IpV4Address("192.168.1.1"), 0);
         },
         CommandBase::SETIPSETTINGS,
         "15 72 13 08 00 10 00 18 C0 D1 86 50 20 FF FF FF 07 28 C0 D1 86 08"},
        {[] { return std::make_unique<GetLabel>(); }, CommandBase::GETLABEL, "02 7A 00"},
        {[] { return std::make_unique<SetLabel>(""); }, CommandBase::SETLABEL, "05 82 01 02 0A 00"},
        {[] { return std::make_unique<GetLastError>(); }, CommandBase::GETLASTERROR, "03 8A 01 00"},
        {[] { return std::make_unique<GetStatistics>(); }, CommandBase::GETSTATISTICS,
         "03 92 01 00"},
        {[] { return std::make_unique<GetTestPoint>(5, 1); }, CommandBase::GETTESTPOINT,
         "07 9A 01 04 08 05 10 01"},
        {[] { return std::make_unique<SetTestPoint>(5, 2); }, CommandBase::SETTESTPOINT,
         "07 A2 01 04 08 05 10 02"},
        {[] { return std::make_unique<GetCpuInfo>(); }, CommandBase::GETCPUINFO, "03 AA 01 00"},
    };
    for (const CommandCase& c : cases) {
        const std::unique_ptr<CommandBase> command = c.make();
        // Each check prints the other expected value, which tells the failing row; the loop goes
        // on to the remaining rows.
        EXPECT_EQ(command->getCommandType(), c.type) << c.datagram;
        EXPECT_EQ(datagram(*command), c.datagram) << c.type;
        // protoc, reading the same schema, finds the member it was meant to be.
        const ProgramRun run = fwp2_test::protoc().decode(
            "Brennix.Fwp2Protocol.Command",
            fwp2_test::requestBody(CommandBase::Encoder::encodeMessage(command.get())));
        EXPECT_TRUE(run.succeeded()) << c.datagram;
    }
}

TEST(Fwp2Command, AnIpAddressGoesOutWithItsFirstOctetLeastSignificant)
{
    // DHCP on and interface 2 differ from each other and from zero, so a swap of the two fields
    // would show here, unlike in the table's row.
    SetIpSettings command(true, IpV4Address("192.168.0.10"), IpV4Address("255.255.255.0"),
                          IpV4Address(), 2);
    const auto& member = command.getFwp2command()->setipsettings();
    // 192 is C0 in the lowest byte, then A8, 00 and 0A in the highest.
    EXPECT_EQ(member.staticipaddress(), 0x0A00A8C0U);
    EXPECT_EQ(member.staticnetworkmask(), 0x00FFFFFFU);
    EXPECT_TRUE(member.dhcpenabled());
    EXPECT_EQ(member.networkinterfacenumber(), 2U);
}

TEST(Fwp2Command, SetTestPointCarriesExactlyOneValue)
{
    SetTestPoint command(16, 7);
    // The field is repeated, so the size is asserted before element 0 is read.
    ASSERT_EQ(command.getFwp2command()->settestpoint().value_size(), 1);
    EXPECT_EQ(command.getFwp2command()->settestpoint().value(0), 7U);
}

// An identity that lacks required fields is neither refused nor padded. Only the serial number
// follows the interface number: 12 06 and six characters, inside an identity of 8 bytes, inside a
// member of 12 (0C).
TEST(Fwp2Command, AnIncompleteIdentityGoesOutWithTheFieldsItHas)
{
    PbUid2::PbUid2 identity;
    identity.setSerialNumber("A1B2C3");
    SetUid command(identity, 0);
    EXPECT_FALSE(command.getFwp2command()->IsInitialized());
    EXPECT_EQ(datagram(command), "0E 1A 0C 08 00 12 08 12 06 41 31 42 32 43 33");
}

TEST(Fwp2Command, TheTypeIsTheMemberTheEnvelopeHoldsNow)
{
    GetMode command;
    // The new member replaces the one the constructor chose, so an object of class GetMode now
    // encodes as an erase status request.
    EXPECT_TRUE(command.setCommandType(CommandBase::GETERASESTATUS));
    EXPECT_EQ(command.getCommandType(), CommandBase::GETERASESTATUS);
    EXPECT_EQ(datagram(command), "02 52 00");
    // 22 is one past the last member and 0 lies before the first. Both are rejected with false,
    // and the member selected earlier stays.
    EXPECT_FALSE(command.setCommandType(static_cast<CommandBase::CommandType>(22)));
    EXPECT_FALSE(command.setCommandType(static_cast<CommandBase::CommandType>(0)));
    EXPECT_EQ(command.getCommandType(), CommandBase::GETERASESTATUS);
}

// GoogleTest runs suites whose names end in DeathTest before the others. Each statement dies in a
// child process, and the pattern is matched against what that child wrote to stderr.
TEST(Fwp2CommandDeathTest, ProgrammingErrorsStopTheProcess)
{
    // The constructor has no return value to report a bad type with, so the 22 that setCommandType
    // turns down with false ends the process here.
    EXPECT_DEATH(CommandBase(static_cast<CommandBase::CommandType>(22)),
                 "Invalid Fwp2CommandType!");
    // 12 is no mode; the table shows 20 (14 in hex) and 30 (1E) for the two it uses. The doubled
    // backslashes make the parentheses literal in the pattern.
    EXPECT_DEATH(SetMode(static_cast<Brennix::Fwp2Protocol::Mode>(12)), "Mode_IsValid\\(value\\)");
    EXPECT_DEATH(Reset(static_cast<Brennix::Fwp2Protocol::ResetType>(2)),
                 "ResetType_IsValid\\(value\\)");
}

}  // namespace

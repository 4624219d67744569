/*
 * Runs the Ethernet fabric code with its real switch drivers against three simulated switches and
 * judges it by their tables, the bus log and the recorded messages. The first group covers port
 * lookup, stream numbering and the one-time setup of VLAN, address tables and ports, including
 * faults. The second covers audio routes: connect and disconnect collect changes, and commit loads
 * them into the switches and returns the outputs it could not serve. A mark in the bus log and
 * another in the message log limit most checks to what happened after a chosen point.
 */
#include "network/EthernetNetwork.h"

#include "ChassisFixture.h"
#include "objecttree/RecordingLog.h"
#include "runtime/hw/Platform.h"
#include "sim/Marvell88E6193XChip.h"
#include "sim/MarvellSwitchChip.h"
#include "sim/SimPlatform.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr uint64_t kRemoteIp = 0x01005E425852;
constexpr uint64_t kMdns = 0x01005E0000FB;

// The fabric on the standard chassis's "/dev/smi", as the daemon builds it:
// the real drivers on the three simulated switches.
class EthernetNetworkTest : public ChassisFixture
{
protected:
    // The platform has to be selected before build runs, because the fabric takes its bus from it.
    // The network is not built here, so that a test can plant faults first or choose the
    // isolation.
    void SetUp() override
    {
        ChassisFixture::SetUp();
        platform_ = std::make_unique<sim::SimPlatform>(*chassis_);
        bxr::Platform::select(platform_.get());
        for (uint8_t address : {uint8_t{0x02}, uint8_t{0x04}, uint8_t{0x08}}) {
            switches_[address] = chassis_->findSwitch(address);
            ASSERT_NE(switches_[address], nullptr);
        }
    }

    // The order runs from user to used: the network goes first, the platform is deselected before
    // it is freed, and the chassis under it goes last.
    void TearDown() override
    {
        network_.reset();
        bxr::Platform::select(nullptr);
        platform_.reset();
        ChassisFixture::TearDown();
    }

    void build(bool isolateUplinkPorts = true)
    {
        network_ = std::make_unique<EthernetNetwork>(isolateUplinkPorts);
        network_->setLog(&log_);
        // The reader looks into parts_ at the moment of the call, so a test can name a board's
        // part number after the network is built.
        network_->setPartNumberReader([this](unsigned char board) { return parts_[board]; });
    }

    // The address-table entries of a switch by address, as "<mac>/<vector>".
    std::vector<std::string> atu(uint8_t address)
    {
        std::vector<std::string> entries;
        for (const auto& entry : switches_[address]->atu()) {
            entries.push_back(sim::MarvellSwitchChip::macText(entry.first.second) + "/" +
                              sim::TransactionLog::hex(entry.second.portVector, 3));
        }
        return entries;
    }

    uint16_t vectorOf(uint8_t address, uint64_t mac)
    {
        const auto table = switches_[address]->atu();
        const auto found = table.find({0, mac});
        // An absent address and an entry with no ports both give 0, so tests that must tell them
        // apart look at atu or its size instead.
        return found == table.end() ? 0 : found->second.portVector;
    }

    // The loads of audio entries, in order: "<switch> <mac> <vector>".
    std::vector<std::string> audioLoads()
    {
        std::vector<std::string> loads;
        for (const std::string& line : newLines()) {
            // The text filter keeps stream addresses such as 01:00:5E:00:08:40. The remote group
            // differs in its fourth byte and drops out by itself, but the mDNS group shares the
            // prefix and has to be excluded by name.
            if (line.find(" atu load ") != std::string::npos &&
                line.find("01:00:5E:00:0") != std::string::npos &&
                line.find("01:00:5E:00:00:FB") == std::string::npos) {
                // "switch " is seven characters long, so the two after it are the switch address.
                loads.push_back(line.substr(7, 2) + " " + line.substr(line.find("01:00")));
            }
        }
        return loads;
    }

    uint16_t stored(uint16_t macId, unsigned switchIndex)
    {
        for (const EthernetNetwork::MACEntry& entry : network_->getStoredEntries()) {
            if (entry.macId == macId) {
                return entry.portMask[switchIndex];
            }
        }
        // A marker instead of 0, because a stream that was withdrawn stays stored with an empty
        // mask; stored(0x840, 2) is 0 in that case and 0xDEAD if it was never stored.
        return 0xDEAD;
    }

    // The Debug lines since the last forgetLog.
    std::vector<std::string> debugLines()
    {
        std::vector<std::string> lines;
        const std::vector<RecordingLog::Entry> entries = log_.entries();
        for (size_t i = logMark_; i < entries.size(); ++i) {
            const RecordingLog::Entry& entry = entries[i];
            EXPECT_EQ(entry.tag, "EthernetNetwork");
            if (entry.level == Log::Debug) {
                lines.push_back(entry.text);
            }
        }
        return lines;
    }

    std::unique_ptr<sim::SimPlatform> platform_;
    std::map<uint8_t, std::shared_ptr<sim::MarvellSwitchChip>> switches_;
    std::map<unsigned char, std::string> parts_;
    // Only the mark moves. Checks that read log_.entries() directly still see every message since
    // the start of the test.
    void forgetLog() { logMark_ = log_.entries().size(); }

    RecordingLog log_;
    size_t logMark_ = 0;
    std::unique_ptr<EthernetNetwork> network_;
};

TEST_F(EthernetNetworkTest, FindsTheSwitchPortOfEveryBoardOnce)
{
    struct Case
    {
        unsigned char board;
        unsigned char switchIndex;
        unsigned char port;
    };
    // 255 in both fields means that the board has no switch port, as for 16 and 200. Board 253
    // does have one, port 5 of switch 0, although it lies outside the range 0 to 15.
    for (const Case& c : {Case{6, 2, 3}, Case{12, 0, 4}, Case{0, 1, 1}, Case{14, 2, 6},
                          Case{16, 255, 255}, Case{253, 0, 5}, Case{200, 255, 255}}) {
        const EthernetNetwork::EthernetPort port = EthernetNetwork::findEthernetPort(c.board);
        EXPECT_EQ(port.board, c.board);
        EXPECT_EQ(port.switchIndex, c.switchIndex) << int(c.board);
        EXPECT_EQ(port.port, c.port) << int(c.board);
    }
    const unsigned char* table = EthernetNetwork::switchPortBoardMapping;
    for (unsigned char board = 0; board < 16; ++board) {
        EXPECT_EQ(std::count(table, table + 33, board), 1) << int(board);
    }
    // The masks hold one bit per port: 0x20 is port 5, 0x401 is ports 0 and 10, and 0x200 is port
    // 9. The same bits come back in the audio vectors further down.
    EXPECT_EQ(EthernetNetwork::fixedPorts(0), 0x20);
    EXPECT_EQ(EthernetNetwork::fixedPorts(1), 0x401);
    EXPECT_EQ(EthernetNetwork::fixedPorts(2), 0x200);
}

TEST_F(EthernetNetworkTest, NumbersStreamsByBoardKind)
{
    // Each board has 0x40 stream numbers, counted from a base that depends on its kind. Boards 1
    // to 5 count from 0x800, so board 5 stream 63 is 0x800 + 5 * 0x40 + 0x3F = 0x97F. Boards 6 to
    // 11 start at 0x400 and boards 12 to 15 at 0xC00, each counted from the first board of the
    // group: board 15 stream 15 is 0xC00 + 3 * 0x40 + 0xF = 0xCCF.
    EXPECT_EQ(EthernetNetwork::generateMACIdentifier(1, 0), 0x840);
    EXPECT_EQ(EthernetNetwork::generateMACIdentifier(5, 63), 0x97F);
    EXPECT_EQ(EthernetNetwork::generateMACIdentifier(6, 0), 0x400);
    EXPECT_EQ(EthernetNetwork::generateMACIdentifier(11, 63), 0x57F);
    EXPECT_EQ(EthernetNetwork::generateMACIdentifier(12, 0), 0xC00);
    EXPECT_EQ(EthernetNetwork::generateMACIdentifier(15, 15), 0xCCF);
    EXPECT_EQ(EthernetNetwork::generateMulticastAddress(0x840), 0x01005E000840u);
}

TEST_F(EthernetNetworkTest, BuildingTouchesNoSwitch)
{
    markLog();
    build();
    // Taking the bus is no access of a switch.
    for (const std::string& line : newLines()) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        EXPECT_EQ(line.rfind("open ", 0), 0u) << line;
    }
    EXPECT_EQ(network_->getInputPortCount(), 88u);
    EXPECT_EQ(network_->getOutputPortCount(), 88u);
    const unsigned char* signals = network_->getInputSignalStatus();
    EXPECT_TRUE(std::all_of(signals, signals + 88, [](unsigned char s) { return s == 0; }));
}

// With "enctrl" (isolate false) the uplinks stay in the fabric's VLAN.
class FabricVlanTest : public EthernetNetworkTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(FabricVlanTest, TheUplinksAreMembersOnlyWithTheControlNetwork)
{
    const bool isolate = GetParam();
    // Tag 3 keeps a port out of the VLAN and 0 makes it a member. The uplinks are port 0 of switch
    // 0 and ports 7 and 8 of switch 2; switch 1 has none, so its tags are the same in both runs.
    const uint8_t uplink = isolate ? 3 : 0;
    std::vector<uint8_t> switch0(7, 0);
    switch0[0] = uplink;
    std::vector<uint8_t> switch2(11, 0);
    switch2[7] = switch2[8] = uplink;
    const std::map<uint8_t, std::vector<uint8_t>> tags = {
        {0x02, switch0}, {0x04, std::vector<uint8_t>(11, 0)}, {0x08, switch2}};
    build(isolate);
    markLog();
    network_->setup();
    for (const auto& expected : tags) {
        const auto vlans = switches_[expected.first]->vtu();
        ASSERT_EQ(vlans.count(100), 1u) << int(expected.first);
        EXPECT_EQ(vlans.at(100).memberTags, expected.second) << int(expected.first);
    }
    const std::vector<std::string> lines = newLines();
    // The registers pack two tag bits per port. Port 7 sits in bits 14 and 15 of register 07, so
    // tag 3 reads C000, and port 8 starts the next register, where the same tag reads 0003.
    EXPECT_THAT(lines, Contains(std::string("switch 08 1B 07 W ") + (isolate ? "C000" : "0000")));
    EXPECT_THAT(lines, Contains(std::string("switch 08 1B 08 W ") + (isolate ? "0003" : "0000")));
}

INSTANTIATE_TEST_SUITE_P(Isolation, FabricVlanTest, ::testing::Bool());

TEST_F(EthernetNetworkTest, SetUpLoadsTheTwoGroupsIntoEverySwitch)
{
    build();
    markLog();
    network_->setup();
    // The vectors name the ports that receive both groups: 0x3F is ports 0 to 5, 0x4FF is ports 0
    // to 7 and 10, and 0x3FE is ports 1 to 9.
    const std::map<uint8_t, uint16_t> vectors = {{0x02, 0x3F}, {0x04, 0x4FF}, {0x08, 0x3FE}};
    for (const auto& expected : vectors) {
        EXPECT_EQ(vectorOf(expected.first, kRemoteIp), expected.second) << int(expected.first);
        EXPECT_EQ(vectorOf(expected.first, kMdns), expected.second) << int(expected.first);
        EXPECT_EQ(switches_[expected.first]->atu().size(), 2u);
    }
    // Switch 1's own register accesses, without the bus's.
    std::vector<std::string> lines;
    for (const std::string& line : newLines()) {
        if (line.compare(0, 13, "switch 04 1B ") == 0) {
            lines.push_back(line);
        }
    }
    // The first word holds the vector 0x4FF shifted left by four with the entry state 7 below it,
    // giving 4FF7. The address follows in three words. The search needs the four writes next to
    // each other and in this order, since an access in between would mean a load from half-filled
    // registers.
    const std::vector<std::string> mdns = {"switch 04 1B 0C W 4FF7", "switch 04 1B 0D W 0100",
                                           "switch 04 1B 0E W 5E00", "switch 04 1B 0F W 00FB"};
    auto at = std::search(lines.begin(), lines.end(), mdns.begin(), mdns.end());
    EXPECT_NE(at, lines.end()) << "the mDNS entry of switch 1";
}

TEST_F(EthernetNetworkTest, SetUpConfiguresOnlyTheUsedPorts)
{
    build();
    markLog();
    network_->setup();
    const std::vector<std::string> lines = newLines();
    // Port 9 of switch 1 leads nowhere: no power, queueing, 802.1Q or state.
    for (const char* prefix : {"switch 04 c45 09 ", "switch 04 09 08 W", "switch 04 09 1C W"}) {
        EXPECT_THAT(lines, Not(Contains(HasSubstr(prefix)))) << prefix;
    }
    const auto portControl = [this](uint8_t address, uint8_t port) {
        uint16_t value = 0;
        EXPECT_TRUE(switches_[address]->peekInternal(port, 4, &value));
        return value;
    };
    // The model starts every port forwarding and flooding everything (0x7F).
    const auto writesOfControl = [&lines](const std::string& port) {
        const std::string prefix = port + " 04 W ";
        return std::count_if(lines.begin(), lines.end(), [&prefix](const std::string& line) {
            return line.compare(0, prefix.size(), prefix) == 0;
        });
    };
    EXPECT_EQ(writesOfControl("switch 04 09"), 1) << "the egress floods alone";
    // 0x77 is the starting value 0x7F with bit 3 cleared. Port 8 is written twice and has to end
    // at the same value, so its port state write must not bring the flood bit back.
    EXPECT_EQ(portControl(0x04, 9), 0x0077);
    EXPECT_EQ(writesOfControl("switch 04 08"), 2) << "egress floods and the port state";
    EXPECT_EQ(portControl(0x04, 8), 0x0077);
    for (const char* unused : {"switch 08 00", "switch 08 0A"}) {
        EXPECT_EQ(writesOfControl(unused), 1) << unused;
    }
    EXPECT_EQ(portControl(0x08, 10), 0x0077);
    // The trunks keep flooding everything.
    EXPECT_EQ(portControl(0x08, 9), 0x007F);
    EXPECT_EQ(portControl(0x04, 0), 0x007F);
    EXPECT_EQ(portControl(0x04, 10), 0x007F);
    // The SerDes lanes of switch 1 that lead somewhere are powered up.
    uint16_t control = 0;
    // Only this chip model offers the SerDes lookup, and the assertion stops the test before a
    // failed cast would be dereferenced.
    ASSERT_TRUE(std::dynamic_pointer_cast<sim::Marvell88E6193XChip>(switches_[0x04]) != nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<sim::Marvell88E6193XChip>(switches_[0x04])
                    ->peekSerdes(10, 0x1000, &control));
    // Bit 11 is the power-down bit of a PHY control register, so zero means that the lane is
    // running.
    EXPECT_EQ(control & 0x0800, 0);
}

TEST_F(EthernetNetworkTest, AFailingCecuPhyIsReportedAndTheSetUpGoesOn)
{
    // The fault covers only the PHY unit of switch 0, so the VLAN and address entries of that same
    // switch still have to arrive. The failure is told on standard output, which is why that is
    // captured here.
    chassis_->faults().set("switch:02:phy", sim::FaultKind::busy);
    build();
    ::testing::internal::CaptureStdout();
    network_->setup();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(printed, HasSubstr("Setting phy1 to autoneg disabled...\n"
                                   "Failed to set CECU port fixed 100Mbps\n"));
    EXPECT_EQ(switches_[0x02]->vtu().count(100), 1u);
    EXPECT_EQ(vectorOf(0x02, kMdns), 0x3F);
    EXPECT_EQ(vectorOf(0x08, kMdns), 0x3FE);
}

// A fault on one switch's bus or unit during the set-up, and the line it
// is told in.
struct SetUpFault
{
    const char* target;
    sim::FaultKind kind;
    const char* line;
    uint8_t other;  // a switch that is set up all the same
};

// GoogleTest prints the parameter with this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const SetUpFault& fault)
{
    return out << fault.target;
}

class FabricSetUpFaultTest : public EthernetNetworkTest,
                             public ::testing::WithParamInterface<SetUpFault>
{
};

// A switch's refused steps are one Error line naming it and its first
// refused step; the other switches are set up all the same.
TEST_P(FabricSetUpFaultTest, RefusedStepsAreOneLineASwitchAndTheOthersAreSetUp)
{
    const SetUpFault& fault = GetParam();
    chassis_->faults().set(fault.target, fault.kind);
    build();
    network_->setup();
    std::vector<std::string> errors;
    for (const RecordingLog::Entry& entry : log_.entries()) {
        if (entry.level == Log::Error) {
            errors.push_back(entry.tag + " " + entry.text);
        }
    }
    // Comparing the whole list also proves that the healthy switches logged no error.
    EXPECT_EQ(errors, std::vector<std::string>{std::string("EthernetNetwork ") + fault.line});
    EXPECT_EQ(switches_[fault.other]->vtu().count(100), 1u);
    EXPECT_EQ(switches_[fault.other]->atu().size(), 2u);
}

// The rows differ in how far the fault reaches. A dead bus refuses every step, 54 of 54; a busy
// VLAN unit costs one step; and a busy address unit costs two, one for each multicast group. The
// message names the first refused step, so reordering the setup can change the expected text.
INSTANTIATE_TEST_SUITE_P(
    Faults, FabricSetUpFaultTest,
    ::testing::Values(
        SetUpFault{"smi:04", sim::FaultKind::nack,
                   "Switch 0x04: 54 of 54 set-up steps refused, the first: PHY power-up", 0x08},
        SetUpFault{"switch:02:vtu", sim::FaultKind::busy,
                   "Switch 0x02: 1 of 35 set-up steps refused, the first: VLAN 100", 0x04},
        SetUpFault{"switch:08:atu", sim::FaultKind::busy,
                   "Switch 0x08: 2 of 50 set-up steps refused, the first: static multicast entry",
                   0x02}));

class AudioRoutingTest : public EthernetNetworkTest
{
protected:
    void SetUp() override
    {
        EthernetNetworkTest::SetUp();
        // The fabric's setup is not run, so the address tables start empty and hold nothing but
        // the audio entries a test causes.
        build();
        markLog();
    }
};

TEST_F(AudioRoutingTest, OneRouteLoadsOnlyTheSwitchOfTheOutputBoard)
{
    network_->connect(5, 1);
    EXPECT_THAT(network_->commit(), IsEmpty());
    // 0x840 is stream 0 of board 1. The vector 0x208 joins the fixed port 9 (0x200) with port 3
    // (0x8), where board 6 with output 1 sits. Only the board's bit is stored, which is why the
    // message below gives 0x8.
    EXPECT_THAT(atu(0x08), ElementsAre("01:00:5E:00:08:40/208"));
    EXPECT_TRUE(atu(0x02).empty());
    EXPECT_TRUE(atu(0x04).empty());
    // 2087 is the vector 0x208 shifted left by four, with the entry state 7.
    EXPECT_THAT(newLines(), Contains("switch 08 1B 0C W 2087"));
    const std::vector<std::string> lines = debugLines();
    EXPECT_THAT(lines, Contains("Audio XP: --> connect input port 5 to output port 1"));
    EXPECT_THAT(lines,
                Contains("Audio XP: new stream ID: 0 MAC ID: 0x840 switch update needed: 0"));
    EXPECT_THAT(lines,
                Contains("Audio XP: send new entry MAC ID: 0x840 switch: 2 port mask: 0x208"));
    EXPECT_THAT(lines, Contains("Audio XP: stored MAC ID: 0x840 switch: 2 port mask: 0x8"));
    EXPECT_EQ(lines.back(), "Audio XP: <-- commit");
}

TEST_F(AudioRoutingTest, ASecondInputOnTheSameOutputInOneBatchNarrowsTheFirstStream)
{
    network_->connect(5, 1);
    network_->connect(6, 1);
    network_->commit();
    // Both streams are loaded before the first one is narrowed to the fixed port alone, 0x200. Its
    // entry is kept with an empty mask instead of being removed.
    EXPECT_THAT(audioLoads(),
                ElementsAre("08 01:00:5E:00:08:40 7 208", "08 01:00:5E:00:08:41 7 208",
                            "08 01:00:5E:00:08:40 7 200"));
    EXPECT_EQ(stored(0x840, 2), 0);
    EXPECT_EQ(stored(0x841, 2), 0x8);
}

TEST_F(AudioRoutingTest, AStreamStaysWhileAnotherOutputOfTheBoardHoldsIt)
{
    network_->connect(5, 1);
    network_->connect(5, 2);
    network_->commit();
    markLog();
    // Output 2 sits on the same board and still takes input 5, so the board's port has to stay in
    // the vector and the commit has nothing to send.
    network_->disconnect(0, 1);
    network_->commit();
    const std::vector<std::string> lines = debugLines();
    EXPECT_THAT(lines, Contains("Audio XP: current stream still used by input port 5 to output 2"));
    EXPECT_EQ(lines.back(), "Audio XP: <-- empty commit");
    EXPECT_TRUE(audioLoads().empty());
    EXPECT_EQ(vectorOf(0x08, 0x01005E000840), 0x208);
}

TEST_F(AudioRoutingTest, ASwapInOneBatchKeepsBothStreamsOnTheBoard)
{
    network_->connect(5, 1);
    network_->connect(6, 2);
    network_->commit();
    // After this call no output takes input 5: output 1 has moved to input 6 and output 2 still
    // has it. The next call needs input 5 again, so a withdrawal noted here must not survive to
    // the commit, or the board would lose a stream it uses.
    network_->connect(6, 1);
    network_->connect(5, 2);
    network_->commit();
    EXPECT_THAT(atu(0x08), ElementsAre("01:00:5E:00:08:40/208", "01:00:5E:00:08:41/208"));
    EXPECT_EQ(stored(0x840, 2), 0x8);
    EXPECT_EQ(stored(0x841, 2), 0x8);
}

TEST_F(AudioRoutingTest, DanteInputsShareAStreamAndAuxOutputsGoInGroupsOfEight)
{
    parts_[12] = EthernetNetwork::kDanteLsPartNumber;  // LS1: inputs and outputs 25 to 40
    parts_[13] = EthernetNetwork::kAuxLsPartNumber;    // LS2: 41 to 56
    network_->connect(25, 1);
    network_->commit();
    // Four neighbouring inputs of this board kind share one stream. Inputs 25 to 28 use stream 0,
    // or 0xC00, so moving output 1 from 25 to 26 keeps the stream, while input 29 is the first of
    // stream 1, or 0xC01.
    network_->connect(26, 1);
    network_->connect(28, 2);
    network_->connect(29, 3);
    network_->commit();
    const std::vector<std::string> lines = debugLines();
    EXPECT_THAT(lines, Contains("Audio XP: new input port is located on a DANTE LS board"));
    EXPECT_THAT(lines, Contains("Audio XP: searching input port range: 25 to 28"));
    EXPECT_THAT(lines,
                Contains("Audio XP: new stream ID: 0 MAC ID: 0xc00 switch update needed: 0"));
    EXPECT_THAT(lines,
                Contains("Audio XP: new stream ID: 1 MAC ID: 0xc01 switch update needed: 0"));
    EXPECT_EQ(vectorOf(0x08, 0x01005E000C00), 0x208);
    EXPECT_EQ(vectorOf(0x08, 0x01005E000C01), 0x208);

    forgetLog();
    network_->connect(5, 41);  // LS2 is switch 0 port 2
    network_->connect(5, 49);
    network_->commit();
    // The search for other users covers outputs 41 to 48 only, so output 49 does not hold the
    // stream. Port 2 (0x4) leaves the vector and the fixed port 5 (0x20) remains.
    network_->disconnect(0, 41);
    network_->commit();
    const std::vector<std::string> aux = debugLines();
    EXPECT_THAT(aux, Contains("Audio XP: output port is located on an AUX LS board"));
    EXPECT_THAT(aux, Contains("Audio XP: searching output port range: 41 to 48"));
    EXPECT_THAT(aux, Contains("Audio XP: switch update needed: 1"));
    EXPECT_EQ(vectorOf(0x02, 0x01005E000840), 0x20) << "output 49 lies in the next group";

    parts_[14] = "73400000";  // LS3, another kind: the AUX values
    forgetLog();
    // An unrecognized part number also searches outputs in groups of eight, so output 57 looks
    // through 57 to 64. No commit follows, as the messages alone are checked.
    network_->connect(60, 57);
    network_->connect(5, 58);
    network_->disconnect(0, 57);
    const std::vector<std::string> other = debugLines();
    EXPECT_THAT(other,
                Contains("Audio XP: type of the new input port is unknown, use fall-back values"));
    EXPECT_THAT(other, Contains("Audio XP: searching output port range: 57 to 64"));
}

TEST_F(AudioRoutingTest, WhatChangesNothingEndsUnfinishedAndCommitsNothing)
{
    network_->connect(5, 1);
    network_->commit();
    markLog();
    forgetLog();
    network_->connect(5, 1);
    network_->disconnect(0, 2);
    network_->connect(0, 1);
    // There are 88 ports counted from 1, so 89 is the first number beyond the range, for inputs
    // and outputs alike.
    network_->connect(89, 1);
    network_->disconnect(0, 89);
    network_->commit();
    const std::vector<std::string> lines = debugLines();
    EXPECT_THAT(lines, Contains("Audio XP: the same connection already exists!"));
    EXPECT_THAT(lines, Contains("Audio XP: <-- unfinished connect input port 5 to output port 1"));
    EXPECT_THAT(lines, Contains("Audio XP: no connection to disconnect!"));
    EXPECT_THAT(lines, Contains("Audio XP: <-- unfinished connect input port 89 to output port 1"));
    EXPECT_THAT(lines, Contains("Audio XP: <-- unfinished disconnect from output port 89"));
    EXPECT_EQ(lines.back(), "Audio XP: <-- empty commit");
    EXPECT_TRUE(newLines().empty());
}

TEST_F(AudioRoutingTest, AFailedLoadIsLoggedRefusedAndTriedAgainAtTheNextCommit)
{
    chassis_->faults().set("switch:08:atu", sim::FaultKind::busy, 1);
    network_->connect(5, 1);
    network_->connect(9, 6);  // OB2, whose switch takes its load
    // The returned list holds output 1, whose load was refused. Output 6 is served by switch 1 and
    // is not in it, so one failing switch does not hold up the rest of the batch.
    EXPECT_THAT(network_->commit(), ElementsAre(1u));
    EXPECT_TRUE(atu(0x08).empty());
    EXPECT_EQ(stored(0x840, 2), 0xDEAD) << "not stored";
    const std::vector<RecordingLog::Entry> entries = log_.entries();
    const bool reported = std::any_of(entries.begin(), entries.end(), [](const auto& e) {
        return e.level == Log::Error &&
               e.text == "Audio XP: failed to load MAC ID: 0x840 switch: 2 port mask: 0x208";
    });
    EXPECT_TRUE(reported);

    network_->connect(9, 5);  // OB2: switch 1 port 4
    // The commit for a different route also sends the failed load again; the fault was good for
    // one refusal, so it now succeeds. In 0x411 the fixed ports 0 and 10 (0x401) are joined by
    // port 4 (0x10).
    EXPECT_THAT(network_->commit(), IsEmpty());
    EXPECT_THAT(atu(0x08), ElementsAre("01:00:5E:00:08:40/208"));
    EXPECT_EQ(vectorOf(0x04, 0x01005E000880), 0x411);
    EXPECT_EQ(stored(0x840, 2), 0x8);
}

TEST_F(AudioRoutingTest, ARetryThatNoOutputWantsAnyMoreIsDropped)
{
    chassis_->faults().set("switch:08:atu", sim::FaultKind::busy, 1);
    network_->connect(5, 1);
    network_->commit();
    // The route is withdrawn before its load ever succeeded, so the pending retry has to go too;
    // otherwise this commit would load a stream that no output takes.
    network_->disconnect(0, 1);
    network_->commit();
    EXPECT_TRUE(atu(0x08).empty());
    EXPECT_TRUE(network_->getStoredEntries().empty());

    // A failed removal stays asked for.
    network_->connect(5, 1);
    network_->commit();
    chassis_->faults().set("switch:08:atu", sim::FaultKind::busy, 1);
    network_->disconnect(0, 1);
    EXPECT_THAT(network_->commit(), ElementsAre(1u)) << "the stream still reaches the board";
    // The stored mask follows what the switch really holds. After a refused removal it keeps 0x8,
    // and the commit reports output 1 although it is already disconnected.
    EXPECT_EQ(stored(0x840, 2), 0x8);
    // An unrelated route is enough to bring the open removal to the switch, which leaves the fixed
    // port 0x200 and an empty stored mask.
    network_->connect(6, 2);
    network_->commit();
    EXPECT_EQ(vectorOf(0x08, 0x01005E000840), 0x200);
    EXPECT_EQ(stored(0x840, 2), 0);
}

}  // namespace

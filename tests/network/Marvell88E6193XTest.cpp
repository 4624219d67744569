/*
 * Plays a Marvell switch chip on recording buses and checks the register traffic of the chip, port
 * and SERDES classes. A driver call writes to a bus, whose onWrite hook lets the fixture finish
 * the operation, move SERDES data or change the IMP memory before the driver reads back. The tests
 * preset registers, call the driver and compare the recorded writes in order. The record keeps
 * growing, so tests clear accesses between steps, and where they set answer the bus returns
 * errors.
 */
#include "network/Marvell88E6193X.h"

#include "network/Marvell88E6193XSerdesPhy.h"
#include "network/Marvell88E6193XSwitchPort.h"
#include "network/SmiIndirectAccessorC45.h"
#include "support/RecordingSmiBus.h"
#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Writes = std::vector<std::vector<unsigned>>;

constexpr uint8_t kG1 = Marvell88E6193X::kGlobal1;
constexpr uint8_t kG2 = Marvell88E6193X::kGlobal2;
constexpr SmiIndirectAccessorC45::Settings kSerdesSettings = {0x04, 4, 0x18, 0x19, 10};

// The chip's side of the fabric switch: operations finish at once unless a
// test keeps them busy, the clause-45 pair reaches a register map per port,
// and the IMP window reaches a byte memory.
class Marvell88E6193XTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hooks capture this and run inside the driver's own write call, so no second thread
        // or waiting is involved.
        switchBus_.onWrite = [this](const RecordingSmiBus::Access& a) { playSwitch(a); };
        serdesBus_.onWrite = [this](const RecordingSmiBus::Access& a) { playSerdes(a); };
    }

    // Bit 15 of an operation register means busy. The driver sets it to start, and the hook clears
    // it on the value just stored, so the driver's next read finds the work done. Such registers
    // are 5, 11 and 29 of the first global block and 16 of each port.
    void playSwitch(const RecordingSmiBus::Access& a)
    {
        auto& stored = switchBus_.registers[{a.device, a.registerAddress}];
        const bool operation =
            (a.device == kG1 &&
             (a.registerAddress == 5 || a.registerAddress == 11 || a.registerAddress == 29)) ||
            (a.device <= 10 && a.registerAddress == 16);
        // With stuck_ set the bit stays, and a poll has to end by its own limit.
        if (operation && !stuck_) {
            stored &= 0x7FFF;
        }
        if (a.device == kG2 && a.registerAddress == 19) {
            playImp(a.value);
        }
    }

    // One word carries a whole window access: bit 15 marks a write, bits 14 to 8 pick the pointer
    // and the low byte is the data. 0x8A01, for example, writes 1 to pointer 10, the low half of
    // the address.
    void playImp(uint16_t word)
    {
        const unsigned pointer = word >> 8 & 0x7F;
        const uint8_t data = static_cast<uint8_t>(word & 0xFF);
        if ((word & 0x8000) == 0) {
            if (pointer == 13) {
                const uint8_t byte = impMemory_[impAddress_];
                // A read answers in the same register with the pointer in the upper byte, so a
                // stored 0x34 comes back as 0x0D34. At the corrupt address the lowest bit is
                // flipped, while the memory itself stays right.
                switchBus_.registers[{kG2, 19}] = static_cast<uint16_t>(
                    13 << 8 | (impAddress_ == corruptAddress_ ? byte ^ 1 : byte));
            }
            return;
        }
        if (pointer == 10) {
            // Each half of the address replaces its own eight bits and keeps the other's, so the
            // two may come in either order.
            impAddress_ = (impAddress_ & 0xFF00) | data;
        } else if (pointer == 11) {
            impAddress_ = (impAddress_ & 0x00FF) | static_cast<unsigned>(data) << 8;
        } else if (pointer == 12) {
            impData_ = data;
        } else if (pointer == 8 && data == 5) {
            // The byte latched through pointer 12 reaches the memory with command 5. Other
            // commands to pointer 8 change nothing here.
            impMemory_[impAddress_] = impData_;
        }
    }

    // A register access takes two commands: the first, with operation bits 0, latches the data
    // register as the address, and the second writes or reads there. Bits 9 to 5 of the command
    // name the port. The address is kept once for all ports, so it must be set anew before going
    // to another register.
    void playSerdes(const RecordingSmiBus::Access& a)
    {
        if (a.registerAddress != kSerdesSettings.commandRegister) {
            return;
        }
        const unsigned port = a.value >> 5 & 0x1F;
        uint16_t& data = serdesBus_.registers[{0x04, kSerdesSettings.dataRegister}];
        switch (a.value & 0x0C00) {
            case 0x0000:
                serdesAddress_ = data;
                break;
            case 0x0400:
                serdes_[{port, serdesAddress_}] = data;
                break;
            default:
                data = serdes_[{port, serdesAddress_}];
                break;
        }
        // Busy is cleared last, with the data already in place for a read.
        serdesBus_.registers[{0x04, kSerdesSettings.commandRegister}] &= 0x7FFF;
    }

    // Records hold device, register and value. The device is dropped and the order kept, as the
    // order of writes is part of what the tests check.
    Writes writesOnly(const Writes& all, uint8_t device) const
    {
        Writes result;
        for (const auto& w : all) {
            if (w[0] == device) {
                result.push_back({w[1], w[2]});
            }
        }
        return result;
    }

    RecordingSmiBus switchBus_;
    RecordingSmiBus phyBus_;
    RecordingSmiBus serdesBus_;
    // The accessor points at a bus, and the chip at the buses and the accessor, so these members
    // must stay declared in this order.
    SmiIndirectAccessorC45 serdesAccessor_{&serdesBus_, &kSerdesSettings};
    Marvell88E6193X chip_{&switchBus_, &phyBus_, &serdesAccessor_};
    bool stuck_ = false;
    // Keyed by port and register. A register no test has set reads as 0, because operator[]
    // creates it.
    std::map<std::pair<unsigned, uint16_t>, uint16_t> serdes_;
    uint16_t serdesAddress_ = 0;
    std::map<unsigned, uint8_t> impMemory_;
    unsigned impAddress_ = 0;
    uint8_t impData_ = 0;
    // One past the largest 16-bit address, so by default no byte is corrupted.
    unsigned corruptAddress_ = 0x10000;
};

TEST_F(Marvell88E6193XTest, OwnsSerdesLanesOnTheOuterPortsAndCopperPhysBetween)
{
    for (uint8_t port = 0; port < 11; ++port) {
        const bool serdesPort = port == 0 || port == 9 || port == 10;
        EXPECT_EQ(dynamic_cast<Marvell88E6193XSerdesPhy*>(chip_.getPhy(port)) != nullptr,
                  serdesPort);
        if (!serdesPort) {
            EXPECT_EQ(chip_.getPhy(port)->getPhyAddress(), port);
            EXPECT_EQ(chip_.getPhy(port)->getMaxSpeed(), 1000);
        }
        EXPECT_EQ(chip_.getSwitchPort(port)->getPortNumber(), port);
    }
    EXPECT_EQ(chip_.getPhy(11), nullptr);
    EXPECT_EQ(chip_.getSwitchPort(11), nullptr);
    // Building the chip and looking up its parts must cause no traffic on any of the buses.
    EXPECT_THAT(switchBus_.accesses, IsEmpty());
    EXPECT_THAT(phyBus_.accesses, IsEmpty());
    EXPECT_THAT(serdesBus_.accesses, IsEmpty());
}

TEST_F(Marvell88E6193XTest, ReadsACounterOfAPortAndRefusesPortsPastTheLast)
{
    switchBus_.registers[{kG1, 30}] = 0x0001;
    switchBus_.registers[{kG1, 31}] = 0x0002;
    uint32_t value = 0;
    ASSERT_FALSE(
        chip_.getSwitchPort(10)->readCounter(Marvell88E6193X::inFcsErrors, &value).hasError());
    // Register 30 holds the high half and 31 the low one: 1 * 65536 + 2 = 65538.
    EXPECT_EQ(value, 65538u);
    // The port field counts from 1: port 10 gives 11 << 5 = 0x160, beside 0xC000 and the counter's
    // number 29.
    EXPECT_THAT(switchBus_.writes(), ElementsAre(ElementsAre(kG1, 29, 0xC160 | 29)));
    ASSERT_GE(switchBus_.accesses.size(), 4u);
    const auto& low = switchBus_.accesses[switchBus_.accesses.size() - 2];
    EXPECT_EQ(low.registerAddress, 31);  // low half first
    for (const auto& a : switchBus_.accesses) {
        // A counter takes several accesses, so the lock must be held at each of them, or another
        // capture could slip in between.
        EXPECT_GT(a.lockDepth, 0);
    }

    switchBus_.accesses.clear();
    EXPECT_EQ(chip_.readCounter(Marvell88E6193X::inGoodOctets, 11, &value).getValue(), 2u);
    EXPECT_THAT(switchBus_.accesses, IsEmpty());
}

TEST_F(Marvell88E6193XTest, EveryBusyPollEndsWhenTheChipNeverFinishes)
{
    stuck_ = true;
    uint32_t value = 0;
    EXPECT_EQ(chip_.readCounter(Marvell88E6193X::inUnicast, 3, &value).getValue(),
              Marvell88E6193X::kStatisticsBusy);
    Marvell88E6193X::AtuEntry atu;
    // Each kind of operation has its own register, so the one left busy before does not refuse
    // this one: the code is that of a poll that gave up.
    EXPECT_EQ(chip_.atuLoadEntry(&atu).getValue(), Marvell88E6193X::kTableStuck);
    Marvell88E6193X::VtuEntry vtu;
    EXPECT_EQ(chip_.vtuLoadEntry(&vtu).getValue(), Marvell88E6193X::kTableStuck);
    EXPECT_EQ(chip_.getSwitchPort(4)->setPortEtype(0x88B5).getValue(),
              Marvell88E6193XSwitchPort::kExtendedStuck);
    // The operation left running refuses the next one.
    EXPECT_EQ(chip_.atuLoadEntry(&atu).getValue(), Marvell88E6193X::kAtuBusy);
    EXPECT_EQ(chip_.vtuLoadEntry(&vtu).getValue(), Marvell88E6193X::kVtuBusy);
    EXPECT_EQ(chip_.getSwitchPort(4)->setPortEtype(1).getValue(),
              Marvell88E6193XSwitchPort::kExtendedBusy);
}

TEST_F(Marvell88E6193XTest, LoadsAStaticMulticastEntryAndCutsFieldsToTheirWidth)
{
    Marvell88E6193X::AtuEntry entry;
    entry.mac = 0x01005E0000FBull;
    entry.portVector = 0x4FF;
    ASSERT_FALSE(chip_.atuLoadEntry(&entry).hasError());
    // The port vector sits above a four-bit state: 0x4FF and 7 make 0x4FF7. The address follows in
    // three words from the top. Register 11 starts the load, so it must come last, when the data
    // is complete.
    EXPECT_EQ(
        writesOnly(switchBus_.writes(), kG1),
        (Writes{{1, 0}, {12, 0x4FF7}, {13, 0x0100}, {14, 0x5E00}, {15, 0x00FB}, {11, 0xB000}}));

    switchBus_.accesses.clear();
    // The filter number is cut to 12 bits, 0x1123 to 0x123, and the port vector to 11, 0xF801 to
    // 0x001, which gives 0x0017 with the state.
    entry.fid = 0x1123;
    entry.portVector = 0xF801;
    ASSERT_FALSE(chip_.atuLoadEntry(&entry).hasError());
    EXPECT_EQ(writesOnly(switchBus_.writes(), kG1)[0], (std::vector<unsigned>{1, 0x123}));
    EXPECT_EQ(writesOnly(switchBus_.writes(), kG1)[1], (std::vector<unsigned>{12, 0x0017}));

    switchBus_.accesses.clear();
    entry.state = Marvell88E6193X::purge;
    ASSERT_FALSE(chip_.atuLoadEntry(&entry).hasError());
    // A purge writes 0 for the whole word, although the entry still holds a port vector.
    EXPECT_EQ(writesOnly(switchBus_.writes(), kG1)[1], (std::vector<unsigned>{12, 0}));
}

TEST_F(Marvell88E6193XTest, AFailedWriteEndsATableLoadWithCodeOneOnTheBusWord)
{
    switchBus_.answer = [](const RecordingSmiBus::Access& a) {
        return !a.isRead && a.registerAddress == 13 ? 5u : 0u;
    };
    Marvell88E6193X::AtuEntry entry;
    const ErrorCode result = chip_.atuLoadEntry(&entry);
    EXPECT_EQ(result.getLastError(), 1u);
    // The load stops at the failure: 14, 15 and the start in register 11 are not written, so no
    // half-filled entry reaches the table.
    EXPECT_EQ(writesOnly(switchBus_.writes(), kG1).size(), 3u);  // 1, 12 and the failed 13
}

TEST_F(Marvell88E6193XTest, LoadsAVlanWithElevenMemberTags)
{
    Marvell88E6193X::VtuEntry entry;
    entry.vid = 100;
    ASSERT_FALSE(chip_.vtuLoadEntry(&entry).hasError());
    // VLAN 100 is 0x064, written with bit 12 set as 0x1064. As with the address table, the
    // register that starts the load, here 5, comes last.
    EXPECT_EQ(writesOnly(switchBus_.writes(), kG1),
              (Writes{{2, 0}, {6, 0x1064}, {7, 0}, {8, 0}, {5, 0xB000}}));

    switchBus_.accesses.clear();
    entry.vid = 0x1064;  // upper bits lost
    entry.fid = 0x2005;
    entry.memberTag[7] = Marvell88E6193X::notMember;
    entry.memberTag[8] = Marvell88E6193X::notMember;
    entry.memberTag[10] = Marvell88E6193X::tagged;
    ASSERT_FALSE(chip_.vtuLoadEntry(&entry).hasError());
    // Each member tag takes two bits, ports 0 to 7 in register 7 and the rest in 8. Port 7 as 3
    // gives 3 << 14 = 0xC000; port 8 as 3 and port 10 as 2 give 3 + (2 << 4) = 0x23. The filter
    // number 0x2005 is cut to 5.
    EXPECT_EQ(writesOnly(switchBus_.writes(), kG1),
              (Writes{{2, 5}, {6, 0x1064}, {7, 0xC000}, {8, 0x0023}, {5, 0xB000}}));
}

TEST_F(Marvell88E6193XTest, GlobalFlagsAndDeviceMapping)
{
    switchBus_.registers[{kG1, 28}] = 0xA5E3;
    switchBus_.registers[{kG1, 10}] = 0x0140;
    switchBus_.registers[{kG2, 5}] = 0x00FF;
    ASSERT_FALSE(chip_.setSwitchDeviceNumber(4).hasError());
    ASSERT_FALSE(chip_.setLearn2All(true).hasError());
    ASSERT_FALSE(chip_.setFloodBC(true).hasError());
    ASSERT_FALSE(chip_.setDeviceMapping(3, 10).hasError());
    // The presets show that neighbouring bits survive: 0xA5E3 changes in its low bits alone,
    // learning adds 0x0008 and flooding 0x1000. The mapping is one word, device 3 in the upper
    // byte and port 10 in the lower, with bit 15 for the write.
    EXPECT_THAT(switchBus_.writes(),
                ElementsAre(ElementsAre(kG1, 28, 0xA5E4), ElementsAre(kG1, 10, 0x0148),
                            ElementsAre(kG2, 5, 0x10FF), ElementsAre(kG2, 6, 0x830A)));

    uint8_t number = 0;
    bool learn = false;
    bool flood = false;
    uint8_t port = 0;
    // The chip answers a mapping query from its table.
    switchBus_.onWrite = [this](const RecordingSmiBus::Access& a) {
        // A query is the same word without bit 15. The answer is port 9 and not the 10 set above,
        // so the result must come from the chip's register.
        if (a.device == kG2 && a.registerAddress == 6 && a.value == 0x0300) {
            switchBus_.registers[{kG2, 6}] = 0x0309;
        }
    };
    ASSERT_FALSE(chip_.getSwitchDeviceNumber(&number).hasError());
    ASSERT_FALSE(chip_.getLearn2All(&learn).hasError());
    ASSERT_FALSE(chip_.getFloodBC(&flood).hasError());
    ASSERT_FALSE(chip_.getDeviceMapping(3, &port).hasError());
    EXPECT_EQ(number, 4);
    EXPECT_TRUE(learn);
    EXPECT_TRUE(flood);
    EXPECT_EQ(port, 9);

    switchBus_.answer = [](const RecordingSmiBus::Access&) { return 7u; };
    const ErrorCode failed = chip_.setLearn2All(false);
    EXPECT_EQ(failed.getLastError(), 1u);
    EXPECT_EQ(chip_.getFloodBC(nullptr).getValue(), 2u);
}

TEST_F(Marvell88E6193XTest, LoadsVerifiesAndStartsAnImpImage)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("imp.bin");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // runFw() opens it.
    std::ofstream(path, std::ios::binary) << std::string("\x12\x34\x56", 3);

    ASSERT_FALSE(chip_.runFw(path.c_str()).hasError());
    EXPECT_EQ(impMemory_, (std::map<unsigned, uint8_t>{{0, 0x12}, {1, 0x34}, {2, 0x56}}));
    const Writes window = writesOnly(switchBus_.writes(), kG2);
    ASSERT_GE(window.size(), 6u);
    EXPECT_EQ(window[0], (std::vector<unsigned>{19, 0x8802}));
    EXPECT_EQ(window[1], (std::vector<unsigned>{19, 0x880F}));
    // After the last byte the address goes back to 0, and command 1, which starts the image, is
    // the very last write.
    EXPECT_EQ(Writes(window.end() - 4, window.end()),
              (Writes{{19, 0x8A00}, {19, 0x8B00}, {19, 0x8803}, {19, 0x8801}}));

    switchBus_.accesses.clear();
    // Byte 1 now reads back as 0x35 instead of 0x34. The check must catch it and leave out the
    // start command.
    corruptAddress_ = 1;
    EXPECT_EQ(chip_.runFw(path.c_str()).getValue(), Marvell88E6193X::kImageMismatch);
    EXPECT_NE(writesOnly(switchBus_.writes(), kG2).back(), (std::vector<unsigned>{19, 0x8801}));
}

TEST_F(Marvell88E6193XTest, RefusesAnImageItCannotReadOrAddressBeforeWritingAnything)
{
    TemporaryDirectory dir;
    const std::string big = dir.file("big.bin");
    std::ofstream(big, std::ios::binary) << std::string(0x10000, '\x5A');
    EXPECT_EQ(chip_.runFw(nullptr).getValue(), 2u);
    EXPECT_EQ(chip_.runFw(dir.file("missing.bin").c_str()).getValue(),
              Marvell88E6193X::kImageUnreadable);
    EXPECT_EQ(chip_.runFw(big.c_str()).getValue(), Marvell88E6193X::kImageTooLarge);
    // All three refusals come before the first access, so the chip is left as it was.
    EXPECT_THAT(switchBus_.accesses, IsEmpty());
}

// One row per setter: the register holds before, set runs on port 3, and a single write of after
// must follow. The functions capture nothing, so they fit a plain function pointer.
struct FieldCase
{
    const char* name;
    uint8_t registerAddress;
    uint16_t before;
    uint16_t after;
    ErrorCode (*set)(Marvell88E6193XSwitchPort&);
};

// Bits outside the field are set in the before values where a clobbered neighbour should show: a
// default VLAN of 100 turns 0xF001 into 0xF064, keeping the top four bits.
const FieldCase kFieldCases[] = {
    {"PortState", 4, 0x007C, 0x007F,
     [](Marvell88E6193XSwitchPort& p) { return p.setPortState(p.portForwarding); }},
    {"EgressFloods", 4, 0x007F, 0x0077,
     [](Marvell88E6193XSwitchPort& p) { return p.setEgressFloods(p.floodNoUnknownMulticast); }},
    {"FrameMode", 4, 0x0303, 0x0103,
     [](Marvell88E6193XSwitchPort& p) { return p.setFrameMode(p.frameDsa); }},
    {"8021QMode", 8, 0x0F80, 0x0480,
     [](Marvell88E6193XSwitchPort& p) {
         // Mode and both flags travel in one write: bits 11, 9 and 8 are cleared, while 10 and 7
         // stay set.
         return p.set8021QMode(p.ieee8021QFallback, false, false);
     }},
    {"MessagePort", 5, 0x00AB, 0x80AB,
     [](Marvell88E6193XSwitchPort& p) { return p.setMessagePort(true); }},
    {"VlanTable", 6, 0xF800, 0xF9FE,
     [](Marvell88E6193XSwitchPort& p) { return p.setPortBasedVLANTable(0x1FE); }},
    {"DefaultVID", 7, 0xF001, 0xF064,
     [](Marvell88E6193XSwitchPort& p) { return p.setDefaultVID(100); }},
};

TEST_F(Marvell88E6193XTest, PortSettersReplaceOnlyTheirField)
{
    for (const FieldCase& c : kFieldCases) {
        SCOPED_TRACE(c.name);
        switchBus_.registers[{3, c.registerAddress}] = c.before;
        switchBus_.accesses.clear();
        ASSERT_FALSE(c.set(*chip_.getSwitchPort(3)).hasError());
        EXPECT_THAT(switchBus_.writes(), ElementsAre(ElementsAre(3, c.registerAddress, c.after)));
        for (const auto& a : switchBus_.accesses) {
            // A setter reads, changes and writes back. Without the lock around both accesses, a
            // change made in between would be lost.
            EXPECT_GT(a.lockDepth, 0);
        }
    }
    Marvell88E6193XSwitchPort& port = *chip_.getSwitchPort(3);
    switchBus_.accesses.clear();
    // Reads fail here while writes would succeed. The setter must stop, as writing without the old
    // value would wipe the other fields.
    switchBus_.answer = [](const RecordingSmiBus::Access& a) { return a.isRead ? 9u : 0u; };
    EXPECT_EQ(port.setPortState(port.portDisabled).getLastError(), 1u);
    EXPECT_THAT(switchBus_.writes(), IsEmpty());
}

TEST_F(Marvell88E6193XTest, PortDefaultFidScheduleAndLinkState)
{
    Marvell88E6193XSwitchPort& port = *chip_.getSwitchPort(2);
    switchBus_.registers[{2, 5}] = 0xAB00;
    switchBus_.registers[{2, 6}] = 0x07FF;
    ASSERT_FALSE(port.setDefaultFID(0x123).hasError());
    ASSERT_FALSE(port.setPortSchedule(static_cast<Marvell88E6193XSwitchPort::PortScheduleMode>(7))
                     .hasError());
    // The default filter number is split over two registers: 0x12 goes to the low byte of register
    // 5 and the last digit, 3, to the top four bits of register 6. The getter below has to join
    // them again.
    EXPECT_THAT(switchBus_.writes(),
                ElementsAre(ElementsAre(2, 5, 0xAB12), ElementsAre(2, 6, 0x37FF),
                            ElementsAre(2, 28, 0x8007)));
    uint16_t fid = 0;
    ASSERT_FALSE(port.getDefaultFID(&fid).hasError());
    EXPECT_EQ(fid, 0x123);

    // One word gives all three answers: bits 11 to 9 are set, for link up, full duplex and 1000.
    // The variables start with other values, so an answer left out would show.
    switchBus_.registers[{2, 0}] = 0x0E00;
    bool up = false;
    bool full = false;
    Marvell88E6193XSwitchPort::LinkSpeed speed = port.speed10;
    ASSERT_FALSE(port.getLinkState(&up, &full, &speed).hasError());
    EXPECT_TRUE(up);
    EXPECT_TRUE(full);
    EXPECT_EQ(speed, port.speed1000);

    switchBus_.accesses.clear();
    EXPECT_EQ(port.getLinkState(nullptr, &full, &speed).getValue(), 2u);
    EXPECT_EQ(port.getDefaultFID(nullptr).getValue(), 2u);
    EXPECT_THAT(switchBus_.accesses, IsEmpty());
}

TEST_F(Marvell88E6193XTest, PortIndexedValuesGoThroughTheExtendedOperation)
{
    Marvell88E6193XSwitchPort& port = *chip_.getSwitchPort(5);
    ASSERT_FALSE(port.setPortEtype(0x88B5).hasError());
    // The value must be in register 17 before the command in 16 starts the operation that takes
    // it.
    EXPECT_THAT(switchBus_.writes(),
                ElementsAre(ElementsAre(5, 17, 0x88B5), ElementsAre(5, 16, 0xB002)));
    EXPECT_TRUE(switchBus_.accesses.back().isRead);  // polled after the write

    switchBus_.accesses.clear();
    // The fixture clears the busy bit but moves no data for port registers, so the chip's answer
    // is laid out beforehand.
    switchBus_.registers[{5, 17}] = 0x9100;
    uint16_t value = 0;
    ASSERT_FALSE(port.getPortADtype(&value).hasError());
    EXPECT_EQ(value, 0x9100);
    EXPECT_THAT(switchBus_.writes(), ElementsAre(ElementsAre(5, 16, 0xC001)));
}

TEST_F(Marvell88E6193XTest, SerdesLanePowersUpAndOffersNothingElse)
{
    auto* lane = dynamic_cast<Marvell88E6193XSerdesPhy*>(chip_.getPhy(9));
    ASSERT_NE(lane, nullptr);
    // The presets hold bits that must go and bits that must stay: 0x0940 loses bit 11 and keeps
    // 0x0140, and 0x0001 gains bit 14.
    serdes_[{9, 0xF002}] = 0x0020;
    serdes_[{9, 0x1000}] = 0x0940;
    serdes_[{9, 0xF074}] = 0x0001;
    ASSERT_FALSE(lane->setPowerDown(false).hasError());
    ASSERT_FALSE(lane->setWorkaround().hasError());
    EXPECT_EQ((serdes_[{9, 0xF002}]), 0x8000);
    EXPECT_EQ((serdes_[{9, 0x1000}]), 0x0140);
    EXPECT_EQ((serdes_[{9, 0xF074}]), 0x4001);
    bool down = true;
    ASSERT_FALSE(lane->getPowerDown(&down).hasError());
    EXPECT_FALSE(down);

    // Cleared so that the check after the refusals proves that none of these calls reached the
    // bus.
    serdesBus_.accesses.clear();
    uint8_t mode = 0;
    uint32_t id = 0;
    EXPECT_EQ(lane->setPowerDown(true).getValue(), 1u);
    EXPECT_EQ(lane->updateLinkStatus().getValue(), 1u);
    EXPECT_EQ(lane->reset().getValue(), 1u);
    EXPECT_EQ(lane->setPhyMode(true, true, 1000).getValue(), 1u);
    EXPECT_EQ(lane->setTestMode(BasicEthernetPhy::testMode1).getValue(), 1u);
    EXPECT_EQ(lane->getTestMode(&mode).getValue(), 1u);
    EXPECT_EQ(lane->getIdentifier(&id).getValue(), 1u);
    EXPECT_FALSE(lane->getLinkStatus().linkUp);
    EXPECT_THAT(serdesBus_.accesses, IsEmpty());

    serdesBus_.answer = [](const RecordingSmiBus::Access&) { return 6u; };
    // A failing bus gives 2 as the last error, apart from the 1 that stands for a call the lane
    // does not offer.
    EXPECT_EQ(lane->setPowerDown(false).getLastError(), 2u);
}

}  // namespace

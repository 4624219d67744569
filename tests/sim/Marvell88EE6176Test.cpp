/*
 * Checks the 88E6176 driver as a whole: port states, VLAN, spanning tree and address tables,
 * counters, PHY access and global settings. The driver works through the fixture's accessor on the
 * simulated chip, and the tests compare its results with the model and with the logged register
 * accesses. Table operations share one pattern: see that the unit is idle, fill the data
 * registers, write the operation register last, then wait for its bit 15 to clear. Many tests
 * therefore check the exact order of the writes. Faults produce busy, stuck and failing units, and
 * each kind has to end in its own return code.
 */
#include "network/Marvell88EE6176.h"

#include "SwitchFixture.h"
#include "network/Marvell88EE6176SerDesPhy.h"
#include "network/Marvell88EE6176SwitchPort.h"
#include "network/Marvell88EE6176SwitchPortPhy.h"
#include "runtime/SystemClock.h"
#include "support/WaitUntil.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <future>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class Marvell88EE6176Test : public SwitchFixture
{
protected:
    // The members not set here keep the defaults of the entry, which the VLAN tests see as tag 0
    // on each port and SID 0.
    static Marvell88EE6176::VtuEntry vlan(uint16_t vid, uint16_t fid)
    {
        Marvell88EE6176::VtuEntry entry;
        entry.vid = vid;
        entry.valid = true;
        entry.fid = fid;
        return entry;
    }

    // Leaves the state at its default, which the driver writes as 7. A test that wants the entry
    // removed sets the state to purge.
    static Marvell88EE6176::AtuEntry mdnsEntry(uint16_t portVector)
    {
        Marvell88EE6176::AtuEntry entry;
        entry.setMac({0x01, 0x00, 0x5E, 0x00, 0x00, 0xFB});
        entry.portVector = portVector;
        return entry;
    }

    // Counts the lines that begin with prefix. A line shorter than the prefix does not match,
    // because compare() stops at its end.
    size_t count(const std::vector<std::string>& lines, const std::string& prefix) const
    {
        return static_cast<size_t>(std::count_if(
            lines.begin(), lines.end(),
            [&](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; }));
    }
};

TEST_F(Marvell88EE6176Test, OwnsOneObjectOfTheRightKindPerPortAndTouchesNothingWhenBuilt)
{
    // Building a second driver on the same accessor must cause no bus traffic, so the chip keeps
    // the settings it has.
    Marvell88EE6176 other(accessor_.get());
    EXPECT_THAT(newLines(), IsEmpty());
    for (uint8_t port = 0; port < 5; ++port) {
        EXPECT_NE(dynamic_cast<Marvell88EE6176Phy*>(other.getPhy(port)), nullptr);
        EXPECT_EQ(other.getSwitchPort(port)->getPortNumber(), port);
    }
    EXPECT_NE(dynamic_cast<Marvell88EE6176SwitchPortPhy*>(other.getPhy(5)), nullptr);
    EXPECT_NE(dynamic_cast<Marvell88EE6176SerDesPhy*>(other.getPhy(6)), nullptr);
    EXPECT_EQ(other.getPhy(7), nullptr);
    EXPECT_EQ(other.getSwitchPort(7), nullptr);
    EXPECT_EQ(other.getSmiInterface(), accessor_.get());
    // The driver makes its own accessor for the PHYs, which goes through the register pair of
    // global 2 at 0x1C.
    EXPECT_EQ(other.getPhyAccessorSmi()->getSettings().smiAddress, 0x1C);
}

TEST_F(Marvell88EE6176Test, PortStateReplacesOnlyItsTwoBits)
{
    // Port 7 does not exist and is refused with code 2 before the bus is used.
    EXPECT_EQ(driver_->setPortState(7, Marvell88EE6176::forwarding).getValue(), 2u);
    EXPECT_THAT(newLines(), IsEmpty());

    // The state sits in bits 1:0. 0x007C has them clear and others set, so forwarding (3) must
    // give 0x007F.
    model_->pokeInternal(0x12, 4, 0x007C);
    ASSERT_FALSE(driver_->setPortState(2, Marvell88EE6176::forwarding).hasError());
    EXPECT_EQ(internal(0x12, 4), 0x007F);
    ASSERT_FALSE(driver_->setPortState(2, static_cast<Marvell88EE6176::PortState>(4)).hasError());
    EXPECT_EQ(internal(0x12, 4), 0x007C);  // an unknown state is written as disabled
    Marvell88EE6176::PortState state = Marvell88EE6176::forwarding;
    ASSERT_FALSE(driver_->getPortState(2, &state).hasError());
    EXPECT_EQ(state, Marvell88EE6176::disabled);

    chassis_->faults().set("smi:02", sim::FaultKind::error, 1);
    markLog();
    EXPECT_EQ(driver_->setPortState(2, Marvell88EE6176::learning).getValue(), 0x11u);
    // With the old value unknown, a write would destroy the other bits of the register, so none
    // may follow.
    EXPECT_THAT(writesTo("12"), IsEmpty());
}

TEST_F(Marvell88EE6176Test, AgeTimeIsKeptInFifteenSecondUnitsFromOneTo255)
{
    const struct
    {
        uint8_t enable;
        uint16_t seconds;
        uint16_t units;
    } cases[] = {{1, 0, 1}, {1, 300, 20}, {1, 5000, 255}, {0, 300, 0}, {2, 300, 0}};
    for (const auto& c : cases) {
        // Fills the field with 0xAA, so that old bits left behind would show; 0xF at both ends
        // must survive. 20 units give 0xF14F.
        model_->pokeInternal(0x1B, 10, 0xFAAF);
        ASSERT_FALSE(driver_->setAgeTime(c.enable, c.seconds).hasError());
        EXPECT_EQ(internal(0x1B, 10), 0xF00F | c.units << 4) << c.seconds;
    }
}

TEST_F(Marvell88EE6176Test, VlanLoadCreatesSpanningTreeZeroFirstAndPurgeWritesTwoRegisters)
{
    // The VLAN names spanning tree 0, so that tree has to exist before the VLAN is loaded. The
    // look-up starts from SID 0x3F, the highest, so that the search wraps round to 0.
    Marvell88EE6176::VtuEntry entry = vlan(100, 0);
    entry.memberTag[2] = Marvell88EE6176::notMember;
    ASSERT_FALSE(driver_->vtuLoadEntry(&entry).hasError());
    EXPECT_THAT(
        writesTo("1B"),
        ElementsAre("03 W 003F", "05 W E000",  // the STU look-up finds nothing
                    "07 W 0000", "08 W 0000", "06 W 1000", "03 W 0000", "05 W D000", "07 W 0300",
                    "08 W 0000", "09 W 0000", "03 W 0000", "02 W 0000", "06 W 1064", "05 W B000"));
    EXPECT_EQ(model_->listVtu(), "064/000/00/0030000");
    ASSERT_EQ(model_->stu().count(0), 1u);
    EXPECT_THAT(model_->stu().at(0).portStates, ElementsAre(0, 0, 0, 0, 0, 0, 0));

    // Spanning tree 0 exists now: only the look-up before the VLAN.
    entry.vid = 200;
    markLog();
    ASSERT_FALSE(driver_->vtuLoadEntry(&entry).hasError());
    // Two writes for the look-up and seven for the VLAN; the five that created the tree are not
    // repeated.
    EXPECT_THAT(writesTo("1B"), SizeIs(9));
    EXPECT_EQ(model_->stu().size(), 1u);

    markLog();
    ASSERT_FALSE(driver_->vtuPurgeEntry(100).hasError());
    // A purge is the same load operation B000 with the valid bit 0x1000 left out of the VID
    // register, so 0x1064 becomes 0x0064. The data registers need no values for it.
    EXPECT_THAT(writesTo("1B"), ElementsAre("06 W 0064", "05 W B000"));
    EXPECT_EQ(model_->listVtu(), "0C8/000/00/0030000");
    ASSERT_FALSE(driver_->vtuFlushEntries().hasError());
    EXPECT_EQ(model_->listVtu(), "");
}

TEST_F(Marvell88EE6176Test, VlanGetNextWalksTheTableAndEndsWithCodeFive)
{
    Marvell88EE6176::VtuEntry first = vlan(100, 0);
    // FID 0x123 needs more than eight bits and VID 300 more than one byte, so a value cut short
    // would show.
    Marvell88EE6176::VtuEntry second = vlan(300, 0x123);
    second.memberTag[6] = Marvell88EE6176::tagged;
    second.memberTag[0] = Marvell88EE6176::untagged;
    second.vidPriorityOverride = true;
    second.vidPriority = 5;
    ASSERT_FALSE(driver_->vtuLoadEntry(&first).hasError());
    ASSERT_FALSE(driver_->vtuLoadEntry(&second).hasError());

    Marvell88EE6176::VtuEntry found;
    // The search returns the next VID above the given one. Starting at 0xFFF, the highest, it
    // wraps and finds the lowest entry.
    ASSERT_FALSE(driver_->vtuGetNext(0xFFF, &found).hasError());
    EXPECT_EQ(found.vid, 100);
    ASSERT_FALSE(driver_->vtuGetNext(found.vid, &found).hasError());
    EXPECT_TRUE(found.valid);
    EXPECT_EQ(found.vid, 300);
    EXPECT_EQ(found.fid, 0x123);
    EXPECT_EQ(found.sid, 0);
    EXPECT_EQ(found.memberTag[0], Marvell88EE6176::untagged);
    EXPECT_EQ(found.memberTag[6], Marvell88EE6176::tagged);
    EXPECT_TRUE(found.vidPriorityOverride);
    EXPECT_EQ(found.vidPriority, 5);
    // The end of the VLAN table is reported as code 5 with valid cleared, so a loop can stop on
    // either. The spanning tree search below differs: it returns success and only clears valid.
    EXPECT_EQ(driver_->vtuGetNext(found.vid, &found).getValue(), 5u);
    EXPECT_FALSE(found.valid);

    Marvell88EE6176::StuEntry tree;
    // Tree 0 was never loaded by this test itself; it came into being with the first VLAN.
    ASSERT_FALSE(driver_->stuGetNext(63, &tree).hasError());
    EXPECT_TRUE(tree.valid);
    ASSERT_FALSE(driver_->stuGetNext(0, &tree).hasError());
    EXPECT_FALSE(tree.valid);  // an empty rest is no failure
}

TEST_F(Marvell88EE6176Test, SpanningTreeLoadPutsEachStateIntoBitsThreeAndTwoOfItsNibble)
{
    Marvell88EE6176::StuEntry tree;
    tree.valid = true;
    for (unsigned port = 0; port < Marvell88EE6176::kPortCount; ++port) {
        // Ports 0 to 6 get the states 0, 1, 2, 3, 0, 1, 2. Shifted up by two bits in their nibbles
        // these are 0, 4, 8, C for ports 0 to 3 and 0, 4, 8 for ports 4 to 6, which gives 0xC840
        // and 0x0840.
        tree.portState[port] = static_cast<Marvell88EE6176::PortState>(port % 4);
    }
    ASSERT_FALSE(driver_->stuLoadEntry(5, &tree).hasError());
    EXPECT_THAT(writesTo("1B"),
                ElementsAre("07 W C840", "08 W 0840", "06 W 1000", "03 W 0005", "05 W D000"));
    Marvell88EE6176::StuEntry found;
    // The search looks above the given SID, so 4 is passed to find tree 5.
    ASSERT_FALSE(driver_->stuGetNext(4, &found).hasError());
    EXPECT_TRUE(found.valid);
    for (unsigned port = 0; port < Marvell88EE6176::kPortCount; ++port) {
        EXPECT_EQ(found.portState[port], tree.portState[port]) << port;
    }
    // A tree that exists is left alone by the start-up check.
    markLog();
    ASSERT_FALSE(driver_->stuInitializeFirst().hasError());
    EXPECT_THAT(writesTo("1B"), ElementsAre("03 W 003F", "05 W E000"));
}

TEST_F(Marvell88EE6176Test, StaticMulticastEntryIsLoadedAndPurged)
{
    Marvell88EE6176::AtuEntry entry = mdnsEntry(0x3F);
    ASSERT_FALSE(driver_->atuLoadEntry(&entry).hasError());
    // Register 0x0C joins the port vector and the state: 0x3F << 4 | 7 = 0x03F7. The operation
    // goes last into 0x0B, when FID, ports and all three MAC words are in place.
    EXPECT_THAT(writesTo("1B"), ElementsAre("01 W 0000", "0C W 03F7", "0D W 0100", "0E W 5E00",
                                            "0F W 00FB", "0B W B000"));
    EXPECT_EQ(model_->listAtu(), "000/01:00:5E:00:00:FB/7/03F");

    entry.state = Marvell88EE6176::purge;
    ASSERT_FALSE(driver_->atuLoadEntry(&entry).hasError());
    EXPECT_EQ(model_->listAtu(), "");
}

TEST_F(Marvell88EE6176Test, TableBusyAtTheStartGivesUpAfterOneReadAndWritesNothing)
{
    Marvell88EE6176::AtuEntry address = mdnsEntry(0x3F);
    chassis_->faults().set("switch:02:atu", sim::FaultKind::busy, 1);
    EXPECT_EQ(driver_->atuLoadEntry(&address).getValue(), 4u);
    // Bit 15 is the busy bit. One read is enough to give up, and no data register may be written,
    // since they belong to the operation still running.
    EXPECT_THAT(linesOf("switch 02 1B "), ElementsAre("0B R 8000"));

    Marvell88EE6176::VtuEntry entry = vlan(100, 0);
    Marvell88EE6176::StuEntry tree;
    // The VLAN and spanning tree operations share register 5, so one busy fault stops all of them
    // with code 3. The ATU has its own register and code 4.
    const std::vector<std::function<ErrorCode()>> vtuOperations = {
        [&] { return driver_->vtuLoadEntry(&entry); },
        [&] { return driver_->vtuPurgeEntry(100); },
        [&] { return driver_->vtuFlushEntries(); },
        [&] { return driver_->vtuGetNext(0, &entry); },
        [&] { return driver_->stuGetNext(63, &tree); },
        [&] { return driver_->stuLoadEntry(0, &tree); },
    };
    for (const auto& operation : vtuOperations) {
        // The fault lasts for one use, so it is set again for each operation.
        chassis_->faults().set("switch:02:vtu", sim::FaultKind::busy, 1);
        markLog();
        EXPECT_EQ(operation().getValue(), 3u);
        EXPECT_THAT(linesOf("switch 02 1B "), ElementsAre("05 R 8000"));
    }
    EXPECT_EQ(model_->listAtu() + model_->listVtu(), "");
}

TEST_F(Marvell88EE6176Test, TableOperationThatNeverFinishesEndsWithItsOwnCode)
{
    chassis_->faults().set("switch:02:vtu", sim::FaultKind::stuck, 1);
    EXPECT_EQ(driver_->vtuPurgeEntry(100).getValue(), 8u);
    // One read checks that the unit is idle before the start, and the rest are the polls of the
    // bounded wait.
    EXPECT_EQ(count(linesOf("switch 02 1B "), "05 R "), 1 + Marvell88EE6176::kTableBusyPolls);
    // The chip still shows the hung operation: the next one does not start.
    EXPECT_EQ(driver_->vtuFlushEntries().getValue(), 3u);

    Marvell88EE6176::AtuEntry address = mdnsEntry(0x3F);
    chassis_->faults().set("switch:02:atu", sim::FaultKind::stuck, 1);
    EXPECT_EQ(driver_->atuLoadEntry(&address).getValue(), 9u);

    // The bus is free again for every other thread.
    uint16_t value = 0;
    // The read runs on another thread, because a lock left behind by this one might still let its
    // own thread through. If the bus were still held, get() would not return.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return accessor_->read(0x1B, 10, &value); })
                     .get()
                     .hasError());
}

TEST_F(Marvell88EE6176Test, CounterReadWritesTheOperationThenReadsLowAndHighWord)
{
    model_->pokeCounter(2, 4, 0x00012345);
    uint32_t value = 0;
    ASSERT_FALSE(driver_->readCounter(Marvell88EE6176::inUnicast, false, 2, &value).hasError());
    EXPECT_EQ(value, 0x00012345u);
    // The operation is 0xC000 with the port plus one in the bits from 5 up and the counter number
    // below: (2 + 1) << 5 | 4 = 0x64. Reading back 4064 shows that bit 15 is clear and the value
    // is ready. The low word is in 0x1F and the high word in 0x1E.
    EXPECT_THAT(linesOf("switch 02 1B "),
                ElementsAre("1D W C064", "1D R 4064", "1F R 2345", "1E R 0001"));

    markLog();
    ASSERT_FALSE(driver_->readCounter(Marvell88EE6176::inUnicast, true, 2, &value).hasError());
    // With true as the second argument, an operation D000 goes ahead of the normal one.
    EXPECT_THAT(writesTo("1B"), ElementsAre("1D W D000", "1D W C064"));
    EXPECT_EQ(driver_->readCounter(Marvell88EE6176::inUnicast, false, 7, &value).getValue(), 2u);

    // The port object asks for its own port.
    model_->pokeCounter(3, 29, 77);
    markLog();
    ASSERT_FALSE(driver_->getSwitchPort(3)
                     ->readCounter(Marvell88EE6176::inFcsErrors, false, &value)
                     .hasError());
    EXPECT_EQ(value, 77u);
    // Port 3 and counter 29 give (3 + 1) << 5 | 29 = 0x9D.
    EXPECT_THAT(writesTo("1B"), ElementsAre("1D W C09D"));
}

TEST_F(Marvell88EE6176Test, BusyStatisticsUnitGivesCodeSevenAlsoWhenTheDateIsSet)
{
    // The simulated clock is installed so that the change of date below acts on it and not on the
    // host. The last line of the test removes it again.
    bxr::SystemClock::install(&chassis_->clock());
    chassis_->faults().set("switch:02:stats", sim::FaultKind::busy);
    uint32_t value = 0xAAAA;
    // The call blocks while the unit is busy, so it runs on its own thread and leaves this one
    // free to change the date.
    auto reading = std::async(std::launch::async, [&] {
        return driver_->readCounter(Marvell88EE6176::inUnicast, false, 2, &value).getValue();
    });
    // Once the wait polls, the date goes back a day: the deadline must not move.
    const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
    // Waits until the driver is inside its polling loop, since a date changed earlier would prove
    // nothing. The deadline keeps the test from hanging if no poll ever comes.
    while (count(linesOf("switch 02 1B "), "1D R ") == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    timeval dayBefore{bxr::SystemClock::current().now() - 86400, 0};
    EXPECT_EQ(bxr::SystemClock::current().setTimeOfDay(dayBefore), 0);
    // If the driver measured its wait by the date, going back a day would make it wait a day
    // longer and this check would time out.
    ASSERT_EQ(reading.wait_for(kWaitTimeout), std::future_status::ready);
    EXPECT_EQ(reading.get(), 7u);
    // The value is looked at after get(), when the other thread has finished. It must be
    // untouched, and the log must end in a poll, with no counter word read after it.
    EXPECT_EQ(value, 0xAAAAu);
    EXPECT_EQ(linesOf("switch 02 1B ").back().substr(0, 5), "1D R ");
    bxr::SystemClock::install(nullptr);
}

TEST_F(Marvell88EE6176Test, PhyAccessSelectsThePageFirstAndRefusesUnknownPhys)
{
    uint16_t value = 0;
    // The switch has PHYs 0 to 4 and the SerDes at 15. Other numbers are refused with code 2
    // before the bus is used.
    EXPECT_EQ(driver_->readPhy(5, 0, 0, &value).getValue(), 2u);
    EXPECT_EQ(driver_->writePhy(16, 0, 0, 0).getValue(), 2u);
    EXPECT_THAT(newLines(), IsEmpty());

    ASSERT_FALSE(driver_->readPhy(15, 1, 0, &value).hasError());
    EXPECT_EQ(value, 0x1940);
    // Register 0x16 selects the page, so it is written before the register itself is read.
    EXPECT_THAT(linesOf("switch 02 phy 0F "), ElementsAre("16 W 0001", "p1 00 R 1940"));
    ASSERT_FALSE(driver_->writePhy(4, 2, 5, 0x1234).hasError());
    EXPECT_EQ(phyRegister(4, 2, 5), 0x1234);

    chassis_->faults().set("smi:02", sim::FaultKind::error, 1);
    markLog();
    EXPECT_EQ(driver_->readPhy(4, 0, 1, &value).getValue(), 0x11u);
    EXPECT_THAT(linesOf("switch 02 phy 04 "), IsEmpty());  // no read without its page
}

TEST_F(Marvell88EE6176Test, TemperaturesComeFromPageSixOfPhyZero)
{
    int16_t coarse = 0;
    int16_t fine = 0;
    ASSERT_FALSE(driver_->getTemperatures(&coarse, &fine).hasError());
    EXPECT_EQ(coarse, 40);
    EXPECT_EQ(fine, 40);
    // The coarse value counts in steps of 5 °C from -25: 13 gives 40 and 0 gives -25. The upper
    // bits are all set here to show that they are masked off. For the fine value, bit 8 of 0x0100
    // is ignored in the same way.
    model_->pokePhy(0, 6, 26, 0xFFE0);  // only bits 4:0 count
    model_->pokePhy(0, 6, 27, 0x0100);
    ASSERT_FALSE(driver_->getTemperatures(&coarse, &fine).hasError());
    EXPECT_EQ(coarse, -25);
    EXPECT_EQ(fine, -25);

    chassis_->faults().set("switch:02:phy", sim::FaultKind::stuck, 1);
    // Neither output may change when the read fails, so a caller never takes half a result for a
    // temperature.
    coarse = fine = 99;
    EXPECT_EQ(driver_->getTemperatures(&coarse, &fine).getValue(), 0x211u);
    EXPECT_EQ(coarse, 99);
    EXPECT_EQ(fine, 99);
}

TEST_F(Marvell88EE6176Test, MdiModeIsForTheCopperPortsAndPassesThePhysResultOn)
{
    // Ports 5 and 6 have no copper PHY, so both calls are refused without bus traffic.
    EXPECT_EQ(driver_->setPhyMdiMode(5, Marvell88EE6176Phy::mdix).getValue(), 2u);
    uint8_t mode = 0xAA;
    EXPECT_EQ(driver_->getPhyMdiMode(6, &mode).getValue(), 2u);
    EXPECT_THAT(newLines(), IsEmpty());

    ASSERT_FALSE(driver_->setPhyMdiMode(0, Marvell88EE6176Phy::mdix).hasError());
    ASSERT_FALSE(driver_->getPhyMdiMode(0, &mode).hasError());
    EXPECT_EQ(mode, Marvell88EE6176Phy::mdix);

    chassis_->faults().set("smi:02", sim::FaultKind::error, 1);
    EXPECT_TRUE(driver_->setPhyMdiMode(0, Marvell88EE6176Phy::mdi).hasError());
    // The first fault was used up by the failed setter, so the getter needs one of its own.
    chassis_->faults().set("smi:02", sim::FaultKind::error, 1);
    EXPECT_EQ(driver_->getPhyMdiMode(0, &mode).getValue(), 0x112u);
}

TEST_F(Marvell88EE6176Test, GlobalSettings)
{
    ASSERT_FALSE(driver_->setFloodBroadcast(true).hasError());
    // The setting is bit 12 of register 5 in global 2, and switching it off has to clear that bit
    // again.
    EXPECT_EQ(internal(0x1C, 5), 0x1000);
    bool flood = false;
    ASSERT_FALSE(driver_->getFloodBroadcast(&flood).hasError());
    EXPECT_TRUE(flood);
    ASSERT_FALSE(driver_->setFloodBroadcast(false).hasError());
    EXPECT_EQ(internal(0x1C, 5), 0x0000);

    model_->pokeInternal(0x1B, 28, 0xABC0);
    // The device number has four bits. 0x15 is cut to 5, and its bit 4 must not reach the 0xC
    // beside the field.
    ASSERT_FALSE(driver_->setSwitchDeviceNumber(0x15).hasError());
    EXPECT_EQ(internal(0x1B, 28), 0xABC5);

    markLog();
    ASSERT_FALSE(driver_->setQueuePriorityMapping(0xFA41).hasError());
    // The mapping fills the whole register, so it is written without a read.
    EXPECT_THAT(linesOf("switch 02 1B "), ElementsAre("18 W FA41"));
}

TEST_F(Marvell88EE6176Test, LinkUpdateVisitsEveryPhyAndStopsAtTheFirstFailure)
{
    // PHY 0 gets its link from its own status register 17, while port 5 takes it from the switch's
    // port status at device 0x15, register 0. Both must be set up for the two links to show.
    model_->pokePhy(0, 0, 17, 0xAC00);
    model_->pokeInternal(0x15, 0, 0x0E00);
    ASSERT_FALSE(driver_->updateLinkStatus().hasError());
    EXPECT_TRUE(driver_->getPhy(0)->getLinkStatus().linkUp);
    EXPECT_TRUE(driver_->getPhy(5)->getLinkStatus().linkUp);

    model_->pokePhy(1, 0, 17, 0xC400);  // reserved speed on port 1
    markLog();
    EXPECT_EQ(driver_->updateLinkStatus().getValue(), 3u);
    // PHY 1 fails before port 5 has its turn, so the status of port 5 is not read.
    EXPECT_THAT(linesOf("switch 02 15 "), IsEmpty());
}

}  // namespace

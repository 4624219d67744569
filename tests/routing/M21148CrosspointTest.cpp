/*
 * Checks port-level switching against two real drivers on recorded registers, so the expected
 * strings are exact register writes. Chip writes and calls on the update line go into one shared
 * vector, which shows their order across both chips. Connects and disconnects are staged,
 * translated through the lane maps into two lanes per port, and written to both chips by commit,
 * which then has them taken over by a pulse on the line or, without one, by a strobe to each chip.
 */
#include "routing/M21148Crosspoint.h"

#include "PagedRegisterAccess.h"
#include "objecttree/RecordingLog.h"
#include "routing/M21148Driver.h"
#include "routing/Qel24x24CrosspointMap.h"
#include "runtime/hw/Gpio.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Refused = CrosspointHardwareInterface::RefusedOutputs;

// The update line: its calls go into the log the chips' writes go to, so
// their order shows.
class RecordingLine : public Gpio
{
public:
    explicit RecordingLine(Lines* log) : log_(log) {}
    ErrorCode configureInput() override { return note("in"); }
    ErrorCode configureOutput(bool) override { return note("out"); }
    ErrorCode getDirection(Direction_t* d) override
    {
        *d = output;
        return ErrorCode::ok;
    }
    ErrorCode getState(bool* level) override
    {
        *level = false;
        return ErrorCode::ok;
    }
    ErrorCode getOutputState(bool* level) override { return getState(level); }
    ErrorCode set() override { return note("set"); }
    ErrorCode clear() override { return note("clear"); }

    // The next pull down fails.
    bool failing = false;

private:
    // Records before failing, so a refused pull-down still shows as a line entry. The flag clears
    // itself, so the next commit's pulse succeeds.
    ErrorCode note(const char* what)
    {
        log_->push_back(std::string("line ") + what);
        if (failing && std::string(what) == "clear") {
            failing = false;
            return ErrorCode(1);
        }
        return ErrorCode::ok;
    }
    Lines* log_;
};

// A chip's accesses, named by chip, into one shared log.
class NamedChip : public PagedRegisterAccess
{
public:
    NamedChip(const char* name, Lines* log) : name_(name), log_(log) {}
    // The base class records the access first, also a failing one; its newest entry is then copied
    // with the chip's name, as in "#0 W 03:15=23".
    ErrorCode writeBytes(unsigned char address, unsigned char* data, unsigned int count) override
    {
        ErrorCode result = PagedRegisterAccess::writeBytes(address, data, count);
        log_->push_back(name_ + " " + accesses.back());
        return result;
    }

private:
    std::string name_;
    Lines* log_;
};

class M21148CrosspointTest : public ::testing::Test
{
protected:
    explicit M21148CrosspointTest(bool withLine = true)
    {
        M21148Driver* drivers[2] = {&driver0_, &driver1_};
        Qel24x24CrosspointMap maps;
        const unsigned long long all = (1ull << 24) - 1;
        unsigned char* inputBase = maps.getBaseMap(true, false);
        unsigned char* input = maps.getMap(true, all, false);
        unsigned char* outputBase = maps.getBaseMap(false, false);
        unsigned char* output = maps.getMap(false, all, false);
        crosspoint_ = std::make_unique<M21148Crosspoint>(
            drivers, withLine ? &line_ : nullptr, inputBase, input, outputBase, output, &log_);
    }
    // The writes into the crosspoint pages and the line, page selections left out.
    Lines programming() const
    {
        Lines result;
        for (const std::string& entry : writes_) {
            if (entry.find(":FF=") == std::string::npos) {
                result.push_back(entry);
            }
        }
        return result;
    }

    // Declared before the chips and the line that keep its address; the crosspoint comes last and
    // is destroyed before what it points to.
    Lines writes_;
    NamedChip chip0_{"#0", &writes_};
    NamedChip chip1_{"#1", &writes_};
    RecordingLog log_;
    M21148Driver driver0_{&chip0_, &log_};
    M21148Driver driver1_{&chip1_, &log_};
    RecordingLine line_{&writes_};
    std::unique_ptr<M21148Crosspoint> crosspoint_;
};

// connect counts ports from 1. Output 1 is lanes 21 and 20 (0x15, 0x14) and input 5 lanes 35 and
// 34 (0x23, 0x22), hence 03:15=23 and 03:14=22. The line moves once, after both chips are
// programmed.
TEST_F(M21148CrosspointTest, ACommitProgramsBothChipsThenPulsesTheLine)
{
    crosspoint_->connect(5, 1);
    crosspoint_->connect(1, 2);
    EXPECT_EQ(crosspoint_->commit(), Refused{});
    EXPECT_EQ(programming(), (Lines{"#0 W 03:15=23", "#0 W 03:14=22", "#0 W 03:17=2E",
                                    "#0 W 03:16=2F", "#1 W 03:15=23", "#1 W 03:14=22",
                                    "#1 W 03:17=2E", "#1 W 03:16=2F", "line clear", "line set"}));

    writes_.clear();
    // Input 0 releases the output whatever it carries; 0x3F = 63 stands for no input lane.
    crosspoint_->disconnect(0, 1);
    crosspoint_->commit();
    EXPECT_EQ(programming(), (Lines{"#0 W 03:15=3F", "#0 W 03:14=3F", "#1 W 03:15=3F",
                                    "#1 W 03:14=3F", "line clear", "line set"}));
}

// Valid ports run from 1 to 24; connect with input 0 is not taken as a disconnect.
TEST_F(M21148CrosspointTest, WhatIsNotAConnectionOfThisCrosspointStagesNothing)
{
    crosspoint_->connect(5, 1);
    crosspoint_->commit();
    writes_.clear();
    crosspoint_->disconnect(3, 1);  // output 1 carries input 5
    crosspoint_->connect(25, 1);
    crosspoint_->connect(1, 0);
    crosspoint_->connect(0, 1);
    crosspoint_->disconnect(0, 25);
    crosspoint_->disconnect(25, 1);
    crosspoint_->commit();
    // Still the pulse, on every commit.
    EXPECT_EQ(programming(), (Lines{"line clear", "line set"}));
    EXPECT_EQ(crosspoint_->getInputPortCount(), 24u);
    EXPECT_EQ(crosspoint_->getOutputPortCount(), 24u);
}

// The one failure costs lane 0x15 on chip #0 its write; the next lane selects the page again.
// Output 1 is refused although its other three lane writes succeed.
TEST_F(M21148CrosspointTest, AFailingLaneIsLoggedAndRefusesItsOutputAlone)
{
    crosspoint_->connect(5, 1);
    crosspoint_->connect(5, 2);
    chip0_.failing = 1;  // the page selection of chip #0
    EXPECT_EQ(crosspoint_->commit(), Refused{1});
    EXPECT_EQ(programming(),
              (Lines{"#0 W 03:14=22", "#0 W 03:17=23", "#0 W 03:16=22", "#1 W 03:15=23",
                     "#1 W 03:14=22", "#1 W 03:17=23", "#1 W 03:16=22", "line clear", "line set"}));
    const std::vector<RecordingLog::Entry> entries = log_.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].text, "XP: Cannot connect input #35 to output #21 on Xp chip #0 (red)");
    EXPECT_EQ(entries[1].tag, "HW");
}

// The lane writes succeed but the pull-down fails, so both outputs staged since the last commit
// are refused; output 1 from the earlier commit is not.
TEST_F(M21148CrosspointTest, AFailedTakeOverRefusesEveryOutputWrittenInTheCommit)
{
    crosspoint_->connect(5, 1);
    crosspoint_->connect(1, 2);
    EXPECT_EQ(crosspoint_->commit(), Refused{});
    crosspoint_->connect(3, 2);
    crosspoint_->disconnect(0, 7);
    line_.failing = true;
    EXPECT_EQ(crosspoint_->commit(), (Refused{2, 7}));
    EXPECT_EQ(crosspoint_->commit(), Refused{}) << "nothing staged, the pulse taken";
}

// A set bit is a lost signal. The registers hold the lanes low byte first, so lanes 46 and 47 are
// bits 6 and 7 of register 0x55, which starts as 0x3F.
TEST_F(M21148CrosspointTest, AnInputHasASignalWhenNoneOfItsFourLanesLostIt)
{
    // Input 1 is lanes 46 and 47; every other lane lost.
    const unsigned long long others = ~((1ull << 46) | (1ull << 47)) & ((1ull << 48) - 1);
    for (PagedRegisterAccess* chip :
         {static_cast<PagedRegisterAccess*>(&chip0_), static_cast<PagedRegisterAccess*>(&chip1_)}) {
        for (unsigned char n = 0; n < 6; ++n) {
            chip->registers[0][static_cast<unsigned char>(0x50 + n)] =
                static_cast<unsigned char>(others >> (8 * n));
        }
    }
    crosspoint_->handler();
    // Fetched once: the checks below rely on handler updating this array in place, with port 1 at
    // index 0.
    const unsigned char* status = crosspoint_->getInputSignalStatus();
    EXPECT_EQ(status[0], 1);
    for (unsigned p = 1; p < 24; ++p) {
        EXPECT_EQ(status[p], 0) << p;
    }
    chip1_.registers[0][0x55] = 0x80;  // lane 47 on chip #1
    crosspoint_->handler();
    EXPECT_EQ(status[0], 0);
    // A chip that cannot be read keeps its last word.
    chip1_.registers[0][0x55] = 0x00;
    chip1_.failing = 1;
    crosspoint_->handler();
    EXPECT_EQ(status[0], 0);
    crosspoint_->handler();
    EXPECT_EQ(status[0], 1);
}

// The switch calls count ports from 0, so input 0 is the input 1 of connect, and 24 is out of
// range. The last check reads writes_ itself, as not even a page selection may happen.
TEST_F(M21148CrosspointTest, APortsLanesAreSwitchedOnBothChips)
{
    crosspoint_->switchOffInput(0);
    EXPECT_EQ(programming(),
              (Lines{"#0 W 08:2E=40", "#0 W 08:2F=40", "#1 W 08:2E=40", "#1 W 08:2F=40"}));
    writes_.clear();
    // Swing is in bits 6-4: 3 << 4 = 0x30.
    crosspoint_->switchOnOutput(0);  // lanes 21 and 20, swing 3
    EXPECT_EQ(programming(),
              (Lines{"#0 W 0E:15=30", "#0 W 0E:14=30", "#1 W 0E:15=30", "#1 W 0E:14=30"}));
    writes_.clear();
    crosspoint_->switchOffOutput(24);
    EXPECT_TRUE(writes_.empty());
}

class M21148CrosspointWithoutLineTest : public M21148CrosspointTest
{
protected:
    M21148CrosspointWithoutLineTest() : M21148CrosspointTest(false) {}
};

// An empty commit still strobes, just as it still pulses the line when there is one.
TEST_F(M21148CrosspointWithoutLineTest, EachChipIsStrobedInstead)
{
    crosspoint_->commit();
    EXPECT_EQ(programming(), (Lines{"#0 W 00:04=55", "#1 W 00:04=55"}));
}

}  // namespace

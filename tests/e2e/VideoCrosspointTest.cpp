// A controller switching the VIDEO layer of the matrix daemon, as the two
// M21148 chips of the simulated motherboard see it: the frames on their SPI
// nodes, their registers, and the update line both take the switch over on.
#include "Bx3Client.h"
#include "ChassisControl.h"
#include "CoreProcess.h"
#include "CoreSession.h"
#include "support/SqlProbe.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

const char* const kChips[] = {"spidev3.0", "spidev3.1"};
const char* const kUpdateLow = "ioctl /dev/zarngpio 0000029E = 0";
const char* const kUpdateHigh = "ioctl /dev/zarngpio 0000029E = 1";

class VideoCrosspointTest : public CoreSession
{
protected:
    VideoCrosspointTest() : chassis_(core_.sandbox()) {}

    // A chip register as "ok <hex>".
    std::string peek(const char* chip, const std::string& pageAndRegister)
    {
        return chassis_.send(std::string("peek ") + chip + " " + pageAndRegister);
    }
    int value(const char* chip, const std::string& pageAndRegister)
    {
        const std::string reply = peek(chip, pageAndRegister);
        return reply.compare(0, 3, "ok ") == 0 ? std::stoi(reply.substr(3), nullptr, 16) : -1;
    }
    // From line `from` on: the register writes of both chips and the update
    // line's requests. The 100 ms LOS poll may run in between: its reads and
    // page selections are left out; so are the writes of the boards' lane
    // switches for the empty slots (receivers on page 8, transmitters on
    // page 14), followed through each chip's page selections from the start,
    // and the temperature strobes (register 0x10) of the motherboard's health
    // node, once a second.
    Lines crosspointWrites(size_t from) const
    {
        Lines result;
        const Lines all = core_.transactions();
        // "W BF C2 | W 00" selects page 8, "W BF C3 | W 80" page 14.
        bool onLanePage[2] = {false, false};
        for (size_t i = 0; i < all.size(); ++i) {
            const std::string& line = all[i];
            const bool chip =
                line.compare(0, 9, "spidev3.0") == 0 || line.compare(0, 9, "spidev3.1") == 0;
            const size_t n = chip && line[8] == '1' ? 1 : 0;
            if (chip && line.find(" mode 1 W BF ") != std::string::npos) {
                onLanePage[n] = line.find("W BF C2 | W 00") != std::string::npos ||
                                line.find("W BF C3 | W 80") != std::string::npos;
                continue;
            }
            if (i < from) {
                continue;
            }
            if ((chip && !onLanePage[n] && line.find(" mode 1 W ") != std::string::npos &&
                 line.find(" W 84 ") == std::string::npos) ||
                line.compare(0, 29, "ioctl /dev/zarngpio 0000029E ") == 0) {
                result.push_back(line);
            }
        }
        return result;
    }
    // Whether `first` comes before `second` from line `from` on.
    bool comesBefore(size_t from, const std::string& first, const std::string& second) const
    {
        const Lines all = core_.transactions();
        const auto begin = all.begin() + static_cast<long>(std::min(from, all.size()));
        const auto a = std::find(begin, all.end(), first);
        return a != all.end() && std::find(a, all.end(), second) != all.end();
    }
    std::string sql(const std::string& query)
    {
        SqlProbe probe(core_.databasePath());
        return probe.scalar(query);
    }

    ChassisControl chassis_;
};

TEST_F(VideoCrosspointTest, StartUpSetsBothChipsUpAndSwitchesNothing)
{
    // Transmit lanes 0 and 47 carry output ports 14 and 10: with their
    // boards seated, the lanes keep their start-up swing (an empty slot's
    // are switched off).
    core_.addStartupCommand("seat OB3 OB");
    core_.addStartupCommand("seat OB4 OB");
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    // Other threads' bus traffic lands between the lines; the glitch follows
    // its chip message on the SPI bus, which the chip's lock holds for both.
    // The log may be read between the two: wait until the last chip message
    // has its follower.
    const auto endsWithChipMessage = [](const Lines& lines) {
        return !lines.empty() && (lines.back().compare(0, 9, "spidev3.0") == 0 ||
                                  lines.back().compare(0, 9, "spidev3.1") == 0);
    };
    Lines all;
    waitUntil([&] {
        all = core_.transactions("spidev3");
        return !endsWithChipMessage(all);
    });
    ASSERT_FALSE(all.empty());
    const auto first = all.begin();
    EXPECT_EQ(*first, "spidev3.0 mode 1 W BF C0 | W 00");
    for (auto it = first; it != all.end(); ++it) {
        if (it->compare(0, 9, "spidev3.0") == 0 || it->compare(0, 9, "spidev3.1") == 0) {
            ASSERT_NE(it + 1, all.end());
            EXPECT_EQ(*(it + 1), "spidev3.2 mode 3 - 1") << *it;
        }
    }
    const Lines chipLines = core_.transactions("spidev3.0");
    for (const char* expected :
         {"spidev3.0 mode 1 W 83 C4 | W 00", "spidev3.0 mode 1 W 80 0D | W C0"}) {
        EXPECT_NE(std::find(chipLines.begin(), chipLines.end(), expected), chipLines.end())
            << expected;
    }
    for (const char* chip : kChips) {
        EXPECT_EQ(value(chip, "000F"), 0x10) << chip;
        EXPECT_EQ(value(chip, "0003") & 0xF8, 0x98) << chip;
        EXPECT_EQ(value(chip, "0010") & 0xC2, 0x82) << chip;
        for (unsigned lane = 0; lane < 48; lane += 47) {
            char reg[8];
            std::snprintf(reg, sizeof reg, "%02X", lane);
            EXPECT_EQ(value(chip, std::string("0C") + reg), 0x37) << chip << " " << lane;
            EXPECT_EQ(value(chip, std::string("0E") + reg) & 0x77, 0x20) << chip << " " << lane;
        }
    }
    // Empty tables: no crosspoint register written, no pulse of the update line.
    EXPECT_EQ(core_.transactions(kUpdateHigh), Lines{});
    for (const std::string& line : core_.transactions("spidev3.")) {
        EXPECT_EQ(line.find("W BF C0 | W C0"), std::string::npos) << line;
    }
}

TEST_F(VideoCrosspointTest, AChipWithAnotherCodeIsSetUpAfterItsComplaint)
{
    core_.addStartupCommand("reg spidev3.0 0001 0B");
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    EXPECT_TRUE(core_.awaitLoggedTimes("3;HW;0x00000001;M21148: invalid M21148 chip code", 1));
    EXPECT_EQ(value("spidev3.0", "000F"), 0x10);
    EXPECT_EQ(value("spidev3.0", "0C2F"), 0x37);
}

TEST_F(VideoCrosspointTest, ASwitchProgramsBothChipsAndPulsesTheUpdateLine)
{
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    const size_t mark = core_.transactions().size();
    EXPECT_EQ(ask("CALL /MEDIA/XP/VIDEO:switch(I1:O2)"), "mO /MEDIA/XP/VIDEO:switch=OK");
    EXPECT_EQ(crosspointWrites(mark),
              (Lines{"spidev3.0 mode 1 W 85 CB | W 80", "spidev3.0 mode 1 W 85 8B | W C0",
                     "spidev3.1 mode 1 W 85 CB | W 80", "spidev3.1 mode 1 W 85 8B | W C0",
                     kUpdateLow, kUpdateHigh}));
    // Each chip is moved to page 3 first.
    for (const char* chip : kChips) {
        EXPECT_TRUE(comesBefore(mark, std::string(chip) + " mode 1 W BF C0 | W C0",
                                std::string(chip) + " mode 1 W 85 CB | W 80"))
            << chip;
    }
    for (const char* chip : kChips) {
        EXPECT_EQ(peek(chip, "0317"), "ok 2E") << chip;
        EXPECT_EQ(peek(chip, "0316"), "ok 2F") << chip;
        EXPECT_EQ(chassis_.send(std::string("peek ") + chip + " active 17"), "ok 2E") << chip;
    }

    EXPECT_EQ(ask("CALL /MEDIA/XP/VIDEO:switch(0:O2)"), "mO /MEDIA/XP/VIDEO:switch=OK");
    for (const char* chip : kChips) {
        EXPECT_EQ(value(chip, "0317"), 63) << chip;
        EXPECT_EQ(value(chip, "0316"), 63) << chip;
    }
}

TEST_F(VideoCrosspointTest, AMutedDestinationLeavesTheChipsButKeepsItsRoute)
{
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    EXPECT_EQ(ask("CALL /MEDIA/XP/VIDEO:switch(I1:O2)"), "mO /MEDIA/XP/VIDEO:switch=OK");
    EXPECT_EQ(ask("CALL /MEDIA/XP/VIDEO:muteDestination(O2)"),
              "mO /MEDIA/XP/VIDEO:muteDestination=OK");
    for (const char* chip : kChips) {
        EXPECT_EQ(value(chip, "0317"), 63) << chip;
        EXPECT_EQ(value(chip, "0316"), 63) << chip;
    }
    EXPECT_EQ(sql("SELECT group_concat(layer || '|' || dst_port_id || '|' || dst_port_type || "
                  "'|' || src_port_id || '|' || src_port_type, ';') FROM crosspoint_state "
                  "WHERE layer = 'VIDEO'"),
              "VIDEO|2|OUT|1|IN");
    EXPECT_EQ(sql("SELECT group_concat(layer || '|' || port_id || '|' || port_type || '|' || "
                  "muted_src || '|' || muted_dst || '|' || locked_src || '|' || locked_dst, ';') "
                  "FROM crosspoint_port_settings WHERE layer = 'VIDEO' AND port_id = 2 AND "
                  "port_type = 'OUT'"),
              "VIDEO|2|OUT|0|1|0|0");
    std::string statuses = "T-;M-;";
    for (unsigned n = 3; n <= 24; ++n) {
        statuses += "T-;";
    }
    EXPECT_EQ(ask("GET /MEDIA/XP/VIDEO.DestinationPortStatus"),
              "pr /MEDIA/XP/VIDEO.DestinationPortStatus=" + statuses);
}

TEST_F(VideoCrosspointTest, ARestartBringsTheStoredRouteBackIntoTheChips)
{
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    EXPECT_EQ(ask("CALL /MEDIA/XP/VIDEO:switch(I1:O2)"), "mO /MEDIA/XP/VIDEO:switch=OK");
    ASSERT_NO_FATAL_FAILURE(restartDaemon());
    // The start-up committed before the port opened.
    for (const char* chip : kChips) {
        EXPECT_EQ(peek(chip, "0317"), "ok 2E") << chip;
        EXPECT_EQ(peek(chip, "0316"), "ok 2F") << chip;
        EXPECT_EQ(chassis_.send(std::string("peek ") + chip + " active 17"), "ok 2E") << chip;
    }
}

}  // namespace

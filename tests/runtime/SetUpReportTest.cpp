/*
 * Checks that a report on a sequence of set-up steps logs one line at most. Each step's result
 * goes through check(), which tells the caller whether the step was taken and keeps count. The
 * line is written by finish(), or by the destructor if finish() was not called, and only when a
 * step was refused.
 */
#include "runtime/SetUpReport.h"

#include "objecttree/RecordingLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each line as "<level> <tag> <code> <text>".
std::vector<std::string> lines(const RecordingLog& log)
{
    std::vector<std::string> out;
    for (const RecordingLog::Entry& entry : log.entries()) {
        out.push_back(std::to_string(entry.level) + " " + entry.tag + " " +
                      std::to_string(entry.code) + " " + entry.text);
    }
    return out;
}

// The level is logged as a number, so the expected text is built from the enum.
const std::string kError = std::to_string(Log::Error);

}  // namespace

TEST(SetUpReportTest, ASequenceTakenWholeLogsNothing)
{
    RecordingLog log;
    {
        SetUpReport report(&log, "HW", "Switch 0x04");
        EXPECT_TRUE(report.check(ErrorCode::ok, "PHY 1 power-up"));
        EXPECT_TRUE(report.check(ErrorCode::ok, "VLAN 100"));
        EXPECT_TRUE(report.finish());
    }
    EXPECT_TRUE(lines(log).empty());
}

TEST(SetUpReportTest, RefusedStepsAreOneLineNamingTheFirst)
{
    RecordingLog log;
    SetUpReport report(&log, "HW", "Switch 0x04");
    EXPECT_TRUE(report.check(ErrorCode::ok, "PHY 1 power-up"));
    // The report logs this code as 49, which is 3 * 16 + 1: the first error and the added one in a
    // single number.
    ErrorCode refused(3);
    refused.addError(1);
    EXPECT_FALSE(report.check(refused, "VLAN 100"));
    // Raises the count to 2, but the line keeps the name and code of the first refusal.
    EXPECT_FALSE(report.check(ErrorCode(2), "flooding"));
    EXPECT_EQ(report.refused(), 2u);
    EXPECT_TRUE(lines(log).empty()) << "told once the sequence is over";
    EXPECT_FALSE(report.finish());
    // A second call gives the same answer without a second line.
    EXPECT_FALSE(report.finish());
    EXPECT_EQ(
        lines(log),
        (std::vector<std::string>{
            kError + " HW 49 Switch 0x04: 2 of 3 set-up steps refused, the first: VLAN 100"}));
}

TEST(SetUpReportTest, AReportLeftUnfinishedTellsWhenItGoes)
{
    RecordingLog log;
    {
        SetUpReport report(&log, "EthernetNetwork", "Switch 0x02");
        // The inner scope ends right after this, so the destructor has run before the log is
        // examined.
        report.check(ErrorCode(1), "VLAN 100");
    }
    EXPECT_EQ(lines(log),
              (std::vector<std::string>{kError + " EthernetNetwork 1 Switch 0x02: 1 of 1 "
                                                 "set-up steps refused, the first: VLAN "
                                                 "100"}));
}

#include "runtime/SetUpReport.h"

#include "runtime/Log.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Keeps each line as "<level> <tag> <code> <text>".
class ReportLog : public Log
{
public:
    void log(Level level, const char* tag, unsigned int code, const char* format, ...) override
        __attribute__((format(printf, 5, 6)))
    {
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        lines.push_back(std::to_string(level) + " " + tag + " " + std::to_string(code) + " " +
                        text);
    }
    std::vector<std::string> lines;
};

const std::string kError = std::to_string(Log::Error);

}  // namespace

TEST(SetUpReportTest, ASequenceTakenWholeLogsNothing)
{
    ReportLog log;
    {
        SetUpReport report(&log, "HW", "Switch 0x04");
        EXPECT_TRUE(report.check(ErrorCode::ok, "PHY 1 power-up"));
        EXPECT_TRUE(report.check(ErrorCode::ok, "VLAN 100"));
        EXPECT_TRUE(report.finish());
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST(SetUpReportTest, RefusedStepsAreOneLineNamingTheFirst)
{
    ReportLog log;
    SetUpReport report(&log, "HW", "Switch 0x04");
    EXPECT_TRUE(report.check(ErrorCode::ok, "PHY 1 power-up"));
    ErrorCode refused(3);
    refused.addError(1);
    EXPECT_FALSE(report.check(refused, "VLAN 100"));
    EXPECT_FALSE(report.check(ErrorCode(2), "flooding"));
    EXPECT_EQ(report.refused(), 2u);
    EXPECT_TRUE(log.lines.empty()) << "told once the sequence is over";
    EXPECT_FALSE(report.finish());
    EXPECT_FALSE(report.finish());
    EXPECT_EQ(
        log.lines,
        (std::vector<std::string>{
            kError + " HW 49 Switch 0x04: 2 of 3 set-up steps refused, the first: VLAN 100"}));
}

TEST(SetUpReportTest, AReportLeftUnfinishedTellsWhenItGoes)
{
    ReportLog log;
    {
        SetUpReport report(&log, "EthernetNetwork", "Switch 0x02");
        report.check(ErrorCode(1), "VLAN 100");
    }
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{kError + " EthernetNetwork 1 Switch 0x02: 1 of 1 "
                                                 "set-up steps refused, the first: VLAN "
                                                 "100"}));
}

/*
 * Checks that CpuLog hands out one shared SystemLog, also stored in LogPool, and that its line
 * arrives at /dev/log under the system root. The reader is bound first so that the datagram has a
 * receiver.
 */
#include "runtime/CpuLog.h"

#include "DatagramReader.h"
#include "runtime/LogPool.h"
#include "runtime/SystemLog.h"
#include "runtime/SystemRoot.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <regex>
#include <string>

namespace {

TEST(CpuLog, TheMainInstanceSendsToDevLogUnderTheSystemRoot)
{
    DatagramReader reader(bxr::SystemRoot::resolve("/dev/log"));
    Log* log = CpuLog::getLog();
    ASSERT_NE(nullptr, log);
    EXPECT_EQ(log, CpuLog::getLog());
    EXPECT_EQ(log, LogPool::getInstance()->findStoredLog("ZARN-Controller"));
    auto* system = dynamic_cast<SystemLog*>(log);
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(SystemLog::kFacilityLocal0, system->getFacility());

    log->log(Log::Error, "HW", 5, "I2C failed");
    // The syslog priority is facility * 8 + severity, here 16 * 8 + 3 = 131 for local0 and error.
    // A one-digit day is padded with a space, which the class [ 1-3] allows.
    std::regex expected("<131>[A-Z][a-z]{2} [ 1-3][0-9] [0-9:]{8} ZARN-Controller\\[" +
                        std::to_string(getpid()) + "\\]: 3;HW;0x00000005;I2C failed");
    std::string datagram = reader.receive();
    EXPECT_TRUE(std::regex_match(datagram, expected)) << datagram;
}

}  // namespace

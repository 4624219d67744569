/*
 * Checks how LogPool hands out, finds, lists and releases Log instances by name. The fixture gives
 * the pool the path of a DatagramReader, so a test can log through an instance and then read the
 * datagram that came out. What getLog returns is compared with findStoredLog and getAllLogs. The
 * minimal levels are static state of the two log classes, so the fixture resets them after each
 * test.
 */
#include "runtime/LogPool.h"

#include "DatagramReader.h"
#include "runtime/StdoutLog.h"
#include "runtime/SystemLog.h"
#include "runtime/SystemRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

class LogPoolTest : public ::testing::Test
{
protected:
    ~LogPoolTest() override
    {
        // The levels outlive the pool. Without this reset, the Warning level set by one test would
        // carry over into later tests that log at Notice.
        StdoutLog::setMinimalLogLevel(Log::Debug);
        SystemLog::setMinimalLogLevel(Log::Debug);
    }

    // Declared before pool_, whose initialiser needs the path; reverse destruction also ends the
    // pool first.
    DatagramReader reader_{bxr::SystemRoot::resolve("/run/pool-log")};
    LogPool pool_{reader_.path()};
};

TEST_F(LogPoolTest, OneInstancePerNameWhateverTheLaterFacility)
{
    Log* first = pool_.getLog("Board", SystemLog::kFacilityLocal7);
    Log* again = pool_.getLog("Board", SystemLog::kFacilityLocal0);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, pool_.getLog("board", SystemLog::kFacilityLocal0));
    auto* system = dynamic_cast<SystemLog*>(first);
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(SystemLog::kFacilityLocal7, system->getFacility());

    again->log(Log::Error, "T", 0, "x");
    // 187 is facility local7, 23 * 8 = 184, plus severity error, 3. The first caller's facility
    // stays in force: local0 would give 16 * 8 + 3 = 131.
    EXPECT_EQ(0u, reader_.receive().find("<187>"));
}

TEST_F(LogPoolTest, KeepsItsOwnCopyOfEveryName)
{
    Log* log;
    {
        std::string temporary = "Temporary";
        log = pool_.getLog(temporary.c_str(), SystemLog::kFacilityLocal0);
        // The new text has the same length, so it overwrites the old name in place before the
        // string is destroyed. A pool that kept the caller's pointer would miss the lookups below.
        temporary.assign("Xxxxxxxxx");
    }
    std::string clobber(64, 'z');  // likely to reuse the freed bytes
    EXPECT_EQ(log, pool_.findStoredLog("Temporary"));
    EXPECT_EQ(log, pool_.getLog("Temporary", SystemLog::kFacilityLocal0));
    EXPECT_EQ(1u, pool_.getAllLogs().count("Temporary"));
    log->log(Log::Notice, "T", 0, "named");
    EXPECT_NE(std::string::npos, reader_.receive().find(" Temporary["));
}

TEST_F(LogPoolTest, RemovedInstancesAreForgottenButNotDeleted)
{
    Log* a = pool_.getLog("A", SystemLog::kFacilityLocal0);
    Log* b = pool_.getLog("B", SystemLog::kFacilityLocal0);
    EXPECT_TRUE(pool_.removeLog(a));
    EXPECT_FALSE(pool_.removeLog(a));
    EXPECT_TRUE(pool_.removeLog("B"));
    EXPECT_FALSE(pool_.removeLog("B"));
    EXPECT_EQ(nullptr, pool_.findStoredLog("A"));
    EXPECT_TRUE(pool_.getAllLogs().empty());

    // Still usable by their remover, who deletes them.
    a->log(Log::Notice, "T", 0, "still here");
    EXPECT_NE(std::string::npos, reader_.receive().find("still here"));
    delete a;
    delete b;

    // The name is free again, so getLog has to supply an instance. It is not compared with a,
    // because the allocator may hand out the freed address again.
    Log* fresh = pool_.getLog("A", SystemLog::kFacilityLocal0);
    EXPECT_NE(nullptr, fresh);
}

TEST_F(LogPoolTest, StdoutFlagByNameReachesOnlyStoredInstances)
{
    Log* log = pool_.getLog("Task", SystemLog::kFacilityLocal0);
    // Starts as true, so that the false below shows the call wrote its result.
    bool enabled = true;
    ASSERT_TRUE(pool_.getLoggingToStdOut("Task", &enabled));
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(pool_.setLoggingToStdOut("Task", true));
    EXPECT_TRUE(log->getEnabldLoggingToStdOut());

    // Once removed (and deleted by its remover) the name reaches nothing.
    ASSERT_TRUE(pool_.removeLog(log));
    delete log;
    EXPECT_FALSE(pool_.getLoggingToStdOut("Task", &enabled));
    EXPECT_FALSE(pool_.setLoggingToStdOut("Task", false));
    EXPECT_FALSE(pool_.setLoggingToStdOut(nullptr, false));
}

TEST_F(LogPoolTest, ListsInstancesInNameOrder)
{
    for (const char* name : {"Zeta", "ALPHA", "Mid", "alpha"}) {
        pool_.getLog(name, SystemLog::kFacilityLocal0);
    }
    std::vector<std::string> names;
    for (const auto& entry : pool_.getAllLogs()) {
        names.push_back(entry.first);
        EXPECT_EQ(entry.second, pool_.findStoredLog(entry.first.c_str()));
    }
    // Byte order puts capitals before small letters ('Z' is 0x5A, 'a' is 0x61), so "alpha" comes
    // last.
    EXPECT_EQ((std::vector<std::string>{"ALPHA", "Mid", "Zeta", "alpha"}), names);
}

TEST_F(LogPoolTest, StdoutModeAppliesToInstancesCreatedAfterwards)
{
    Log* before = pool_.getLog("Before", SystemLog::kFacilityLocal0);
    pool_.setStdoutMode(true);
    Log* after = pool_.getLog("After", SystemLog::kFacilityLocal0);
    EXPECT_NE(nullptr, dynamic_cast<SystemLog*>(before));
    EXPECT_NE(nullptr, dynamic_cast<StdoutLog*>(after));
}

TEST_F(LogPoolTest, MinimalLevelSetsBothInstanceKinds)
{
    // 5 is not accepted as a level, and a refused call has to leave the earlier Debug in place.
    EXPECT_FALSE(pool_.setMinimalLogLevel(static_cast<Log::Level>(5)));
    EXPECT_EQ(Log::Debug, pool_.getMinimalLogLevel());
    EXPECT_EQ(Log::Debug, SystemLog::getMinimalLogLevel());

    EXPECT_TRUE(pool_.setMinimalLogLevel(Log::Warning));
    EXPECT_EQ(Log::Warning, pool_.getMinimalLogLevel());
    EXPECT_EQ(Log::Warning, SystemLog::getMinimalLogLevel());
    EXPECT_EQ(Log::Warning, StdoutLog::minimalLogLevel.load());
}

TEST_F(LogPoolTest, ConcurrentFirstUseCreatesOneInstance)
{
    constexpr std::size_t kThreads = 8;
    std::vector<Log*> got(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Holding the threads here until the last one is started makes their first getLog
            // calls overlap as far as possible.
            while (!go.load()) {
                std::this_thread::yield();
            }
            got[t] = pool_.getLog("Shared", SystemLog::kFacilityLocal0);
        });
    }
    go = true;
    for (auto& thread : threads) {
        thread.join();
    }
    // The set merges equal pointers, so a size of 1 means that all eight threads got the same
    // instance.
    EXPECT_EQ(1u, std::set<Log*>(got.begin(), got.end()).size());
    EXPECT_EQ(1u, pool_.getAllLogs().size());
}

}  // namespace

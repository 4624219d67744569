// The daemon and the chassis's AV-over-IP control server, as the frames
// between them show: the version handshake after every connection, and the
// goodbye when the daemon ends.
#include "ChassisControl.h"
#include "CoreProcess.h"
#include "EventWait.h"
#include "support/PoolWorkerRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* kHandshakeRx = "avx rx require blueriver_api 3.1.0.0";
constexpr const char* kHandshakeTx =
    R"(avx tx {"status":"SUCCESS","result":null,"request_id":null,"error":null})";

size_t count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// Once the chassis logged the line `times` times.
::testing::AssertionResult waitForTransaction(const CoreProcess& core, const std::string& line,
                                              size_t times)
{
    return awaitCount(
        "\"" + line + "\"", [&] { return count(core.transactions(), line); }, times);
}

TEST(AvOverIpTest, TheDaemonAgreesTheApiVersionAfterEveryConnectionAndSaysGoodbyeOnItsEnd)
{
    CoreProcess core;
    ASSERT_TRUE(core.start());
    ASSERT_TRUE(waitForTransaction(core, kHandshakeTx, 1)) << core.output();
    EXPECT_EQ(count(core.transactions(), kHandshakeRx), 1u);

    // The thread table names the client's thread and its pools' workers.
    ASSERT_TRUE(core.waitForPort()) << core.output();
    ASSERT_TRUE(core.typeKeys("t"));
    // Four callback workers and one event worker.
    EXPECT_TRUE(awaitCount(
        "the thread table's pool workers", [&] { return poolWorkerRows(core.output()); }, 5));
    const std::string table = core.output();
    EXPECT_NE(table.find("\nWebsocketClient  Running"), std::string::npos) << table;
    EXPECT_EQ(poolWorkerRows(table), 5) << table;

    ChassisControl chassis(core.sandbox());
    EXPECT_EQ(chassis.send("avx drop"), "ok");
    ASSERT_TRUE(waitForTransaction(core, kHandshakeTx, 2)) << core.output();
    EXPECT_EQ(count(core.transactions(), "avx close 1012"), 1u);
    EXPECT_EQ(count(core.transactions(), kHandshakeRx), 2u);

    EXPECT_EQ(core.terminate(), 0) << core.output();
    EXPECT_EQ(count(core.transactions(), "avx close 1001"), 1u);
}

TEST(AvOverIpTest, TheOtherBuildsLeaveTheServerAlone)
{
    for (const char* program : {ZARN_CORESF_PATH, ZARN_CORE_PRODUCTION_PATH}) {
        CoreProcess core(program);
        ASSERT_TRUE(core.start());
        ASSERT_TRUE(core.waitForPort()) << core.output();
        EXPECT_EQ(core.terminate(), 0) << core.output();
        EXPECT_EQ(count(core.transactions(), kHandshakeRx), 0u) << program;
    }
}

}  // namespace

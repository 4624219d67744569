// Only the matrix daemon drives extender boards: it alone builds the
// AV-over-IP client, whose thread and pools appear in the thread table.
#include "ApplicationFixture.h"
#include "daemon/Application.h"
#include "daemon/ProductionModeApplication.h"
#include "daemon/SablefinApplication.h"
#include "runtime/ThreadList.h"
#include "support/PoolWorkerRows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string threadTable()
{
    char table[ThreadList::kListBufferSize];
    ThreadList::getInstance()->getThreadList(table, sizeof(table));
    return table;
}

// All three daemons use the fixture's default matrix frame; the test only constructs them and
// never calls setup().
template <typename App>
class AvOverIpWiringTest : public ApplicationFixture<App>
{
};

// A daemon without a specialisation is expected to build no client, so one that does needs its own
// entry here.
template <typename App>
struct Builds
{
    static constexpr bool client = false;
};
template <>
struct Builds<Application>
{
    static constexpr bool client = true;
};

using Daemons = ::testing::Types<Application, SablefinApplication, ProductionModeApplication>;
TYPED_TEST_SUITE(AvOverIpWiringTest, Daemons);

TYPED_TEST(AvOverIpWiringTest, OnlyTheMatrixDaemonBuildsTheClient)
{
    // Taken before the application exists, because other pool workers may already be in the table;
    // only the difference counts.
    const int workersBefore = poolWorkerRows(threadTable());
    this->create();
    const std::string table = threadTable();
    if (Builds<TypeParam>::client) {
        EXPECT_NE(table.find("\nWebsocketClient  Running"), std::string::npos) << table;
        // Four callback workers and one event worker.
        EXPECT_EQ(poolWorkerRows(table), workersBefore + 5) << table;
    } else {
        EXPECT_EQ(table.find("WebsocketClient"), std::string::npos) << table;
        EXPECT_EQ(poolWorkerRows(table), workersBefore) << table;
    }
    // Destroying the application must end the client's thread and its five workers, which brings
    // the matrix daemon back to the starting count; the other two must still be at theirs.
    this->application_.reset();
    EXPECT_EQ(threadTable().find("WebsocketClient"), std::string::npos);
    EXPECT_EQ(poolWorkerRows(threadTable()), workersBefore);
}

}  // namespace

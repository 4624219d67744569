// Controllers that ask a lot at once: one with a long backlog of slow
// requests, beside which another is still served at once, and one that
// opens thousands of nodes as it connects.
#include "Bx3Client.h"
#include "CoreProcess.h"
#include "CoreSession.h"
#include "LineReader.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

class BusyControllersTest : public CoreSession
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startDaemon()); }

    // Paths of nodes below the root, level by level, at most `count`.
    Lines nodePaths(size_t count)
    {
        Lines paths;
        std::deque<std::string> open{"/"};
        while (!open.empty() && paths.size() < count) {
            const std::string node = open.front();
            open.pop_front();
            for (const std::string& line : client_->request("GET " + node)) {
                if (startsWith(line, "n- ") && paths.size() < count) {
                    paths.push_back(line.substr(3));
                    open.push_back(line.substr(3));
                }
            }
        }
        return paths;
    }
};

// A control system that subscribes to every node of a full frame as it
// connects sends well over a thousand OPENs in one go; it reads every
// reply, so it is slowed down while they run, never cut off.
TEST_F(BusyControllersTest, AControllerThatSendsTwoThousandOpensAtOnceGetsEveryAnswer)
{
    constexpr size_t kOpens = 2000;
    const Lines nodes = nodePaths(kOpens);
    ASSERT_GT(nodes.size(), 100u);
    std::string burst;
    Lines paths;
    for (size_t i = 0; i < kOpens; ++i) {
        paths.push_back(nodes[i % nodes.size()]);
        burst += "OPEN " + paths.back() + "\r\n";
    }
    std::unique_ptr<TcpTestPeer> panel = core_.connect();
    ASSERT_TRUE(panel->isConnected());
    ASSERT_TRUE(panel->send(burst));

    // Change notices of the opened nodes may come in between.
    LineReader reader(*panel);
    size_t answered = 0;
    std::string line;
    while (answered < kOpens && reader.next(&line)) {
        if (startsWith(line, "CHG ") || startsWith(line, "NEW ") || startsWith(line, "DEL ")) {
            continue;
        }
        ASSERT_EQ(line, "o- " + paths[answered]) << "answer " << answered;
        ++answered;
    }
    EXPECT_EQ(answered, kOpens);
    EXPECT_EQ(ask("GET /SYS.GitHash").rfind("pr /SYS.GitHash=", 0), 0u);
}

// One controller has a long backlog of slow requests (each reads every
// counter of every switch port); another one's request runs after at most
// about one of them, not after the backlog. Between the slow requests the
// backlog reads a stored text that the other controller changes: how many
// of those reads still see the old text tells how many of the backlog's
// requests ran first.
TEST_F(BusyControllersTest, AnotherControllerWaitsBehindOneSlowRequestNotBehindTheBacklog)
{
    constexpr int kPairs = 100;
    const std::string label = "pw /MANAGEMENT/LABEL.DeviceLabel=";
    ASSERT_EQ(ask("SET /MANAGEMENT/LABEL.DeviceLabel=before"), label + "before");
    std::string backlog;
    for (int i = 0; i < kPairs; ++i) {
        backlog += "GET /MANAGEMENT/ETHERNET/*.*\r\nGET /MANAGEMENT/LABEL.DeviceLabel\r\n";
    }
    std::unique_ptr<TcpTestPeer> busy = core_.connect();
    ASSERT_TRUE(busy->isConnected());
    ASSERT_TRUE(busy->send(backlog));

    // Its first answers: the backlog is in the daemon.
    LineReader reader(*busy);
    std::string line;
    int seenBefore = 0;
    while (seenBefore == 0 && reader.next(&line)) {
        if (startsWith(line, label)) {
            ASSERT_EQ(line, label + "before");
            ++seenBefore;
        }
    }
    ASSERT_EQ(seenBefore, 1);

    ASSERT_EQ(ask("SET /MANAGEMENT/LABEL.DeviceLabel=after"), label + "after");
    int before = seenBefore;
    bool changed = false;
    while (!changed && reader.next(&line)) {
        if (line == label + "before") {
            ++before;
        } else if (startsWith(line, label)) {
            ASSERT_EQ(line, label + "after");
            changed = true;
        }
    }
    // In a first-come queue the whole backlog runs first.
    ASSERT_TRUE(changed) << "all " << before << " slow requests ran before the other controller's";
    // One that ran before the SET arrived, one running then, one whose turn
    // came first.
    EXPECT_LT(before, kPairs / 4) << before << " of " << kPairs
                                  << " slow requests ran before the other controller's";
}

}  // namespace

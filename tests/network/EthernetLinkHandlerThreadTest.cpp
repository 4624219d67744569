#include "network/EthernetLinkHandlerThread.h"

#include "FakeEthernetPhy.h"
#include "objecttree/RecordingLog.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

class RecordingLinkHandler : public EthernetLinkHandlerThread::ChangeHandlerInterface
{
public:
    void handleEthernetLinkStatusChange(EthernetLinkStatus* status) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        reports_.push_back(*status);
    }
    std::vector<EthernetLinkStatus> reports()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return reports_;
    }

private:
    std::mutex mutex_;
    std::vector<EthernetLinkStatus> reports_;
};

class EthernetLinkHandlerThreadTest : public ::testing::Test
{
protected:
    void SetUp() override { EthernetLinkHandlerThread::log = &log; }
    void TearDown() override
    {
        thread.stop();
        EthernetLinkHandlerThread::log = nullptr;
    }

    RecordingLog log;
    FakeEthernetPhy phy;
    RecordingLinkHandler handler;
    EthernetLinkHandlerThread thread;
};

TEST_F(EthernetLinkHandlerThreadTest, AChangeIsReportedOnceAndTheRegisteredStatusCountsAsReported)
{
    thread.addChangeHandler(&phy, &handler);
    // Down at the first poll, as registered: nothing to tell.
    thread.pollAll();
    EXPECT_TRUE(handler.reports().empty());

    phy.setLink(true, 1000, true);
    thread.pollAll();
    thread.pollAll();
    ASSERT_EQ(handler.reports().size(), 1u);
    EXPECT_TRUE(handler.reports()[0].linkUp);

    // Speed alone changes while the link stays up.
    phy.setLink(true, 100, true);
    thread.pollAll();
    ASSERT_EQ(handler.reports().size(), 2u);
    EXPECT_EQ(handler.reports()[1].speed, 100);

    // Down and up again between two polls: unseen.
    phy.setLink(false, 100, true);
    phy.setLink(true, 100, true);
    thread.pollAll();
    EXPECT_EQ(handler.reports().size(), 2u);
}

TEST_F(EthernetLinkHandlerThreadTest, AFailingPhyIsLoggedAtEveryVisitAndItsHandlerNotCalled)
{
    thread.addChangeHandler(&phy, &handler);
    phy.setLink(true, 1000, true);
    phy.failUpdates(true);
    for (int visit = 0; visit < 3; ++visit) {
        thread.pollAll();
    }
    EXPECT_TRUE(handler.reports().empty());
    const std::vector<RecordingLog::Entry> entries = log.entries();
    ASSERT_EQ(entries.size(), 3u);
    for (const RecordingLog::Entry& entry : entries) {
        EXPECT_EQ(entry.level, Log::Error);
        EXPECT_EQ(entry.tag, "EthernetLinkHandlerThread");
        EXPECT_EQ(entry.code, 0u);
        EXPECT_EQ(entry.text, "Updating link status failed with errorCode 2");
    }
    // Readable again: the link is reported as it is now.
    phy.failUpdates(false);
    thread.pollAll();
    EXPECT_EQ(handler.reports().size(), 1u);
}

TEST_F(EthernetLinkHandlerThreadTest, ASecondRegistrationOfAPhyKeepsTheFirstHandler)
{
    RecordingLinkHandler second;
    thread.addChangeHandler(&phy, &handler);
    thread.addChangeHandler(&phy, &second);
    EXPECT_EQ(thread.getPhyCount(), 1u);
    phy.setLink(true, 1000, true);
    thread.pollAll();
    EXPECT_EQ(handler.reports().size(), 1u);
    EXPECT_TRUE(second.reports().empty());
}

TEST_F(EthernetLinkHandlerThreadTest, TheRunningThreadReportsChangesAndStops)
{
    FakeEthernetPhy other;
    RecordingLinkHandler otherHandler;
    thread.addChangeHandler(&phy, &handler);
    thread.addChangeHandler(&other, &otherHandler);
    ASSERT_EQ(thread.start(), 0);
    phy.setLink(true, 1000, true);
    other.setLink(true, 10, false);
    EXPECT_TRUE(waitUntil([&] { return handler.reports().size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return otherHandler.reports().size() == 1; }));
    EXPECT_EQ(thread.stop(), 0);
    const unsigned polled = phy.updates();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(phy.updates(), polled);
}

TEST_F(EthernetLinkHandlerThreadTest, AThreadWithoutPhysStillStops)
{
    ASSERT_EQ(thread.start(), 0);
    EXPECT_EQ(thread.stop(), 0);
    // And starts again after a stop.
    ASSERT_EQ(thread.start(), 0);
    EXPECT_EQ(thread.stop(), 0);
}

}  // namespace

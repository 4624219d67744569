/*
 * Checks the link polling against a fake PHY and a handler that records what it is told. The first
 * three tests call pollAll() themselves, so each poll happens at a known point and needs no
 * waiting; the last two start the real thread. A report is expected where the status differs from
 * the one last reported.
 */
#include "network/EthernetLinkHandlerThread.h"

#include "FakeEthernetPhy.h"
#include "objecttree/RecordingLog.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

// Copies the status it is given, so a report stays as it was at the call. The mutex is needed
// because the polling thread appends while the test reads.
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
    // The log pointer is static, shared by all instances of the class, so each test sets it and
    // takes it back.
    void SetUp() override { EthernetLinkHandlerThread::log = &log_; }
    void TearDown() override
    {
        // Stopping comes first: a running thread could still use the log that is detached next.
        thread_.stop();
        EthernetLinkHandlerThread::log = nullptr;
    }

    RecordingLog log_;
    FakeEthernetPhy phy_;
    RecordingLinkHandler handler_;
    // Declared last and so destroyed first, while the PHY and the handler it was given still
    // exist.
    EthernetLinkHandlerThread thread_;
};

TEST_F(EthernetLinkHandlerThreadTest, AChangeIsReportedOnceAndTheRegisteredStatusCountsAsReported)
{
    thread_.addChangeHandler(&phy_, &handler_);
    // Down at the first poll, as registered: nothing to tell.
    thread_.pollAll();
    EXPECT_TRUE(handler_.reports().empty());

    phy_.setLink(true, 1000, true);
    thread_.pollAll();
    // The second poll finds the same status again and adds no report.
    thread_.pollAll();
    ASSERT_EQ(handler_.reports().size(), 1u);
    EXPECT_TRUE(handler_.reports()[0].linkUp);

    // Speed alone changes while the link stays up.
    phy_.setLink(true, 100, true);
    thread_.pollAll();
    ASSERT_EQ(handler_.reports().size(), 2u);
    EXPECT_EQ(handler_.reports()[1].speed, 100);

    // Down and up again between two polls: unseen.
    phy_.setLink(false, 100, true);
    phy_.setLink(true, 100, true);
    thread_.pollAll();
    EXPECT_EQ(handler_.reports().size(), 2u);
}

TEST_F(EthernetLinkHandlerThreadTest, AFailingPhyIsLoggedAtEveryVisitAndItsHandlerNotCalled)
{
    thread_.addChangeHandler(&phy_, &handler_);
    phy_.setLink(true, 1000, true);
    phy_.failUpdates(true);
    for (int visit = 0; visit < 3; ++visit) {
        thread_.pollAll();
    }
    EXPECT_TRUE(handler_.reports().empty());
    const std::vector<RecordingLog::Entry> entries = log_.entries();
    ASSERT_EQ(entries.size(), 3u);
    for (const RecordingLog::Entry& entry : entries) {
        EXPECT_EQ(entry.level, Log::Error);
        EXPECT_EQ(entry.tag, "EthernetLinkHandlerThread");
        EXPECT_EQ(entry.code, 0u);
        EXPECT_EQ(entry.text, "Updating link status failed with errorCode 2");
    }
    // Readable again: the link is reported as it is now.
    phy_.failUpdates(false);
    // The link set before the failures was not reported yet, so the first good poll sees a change
    // from down to up.
    thread_.pollAll();
    EXPECT_EQ(handler_.reports().size(), 1u);
}

TEST_F(EthernetLinkHandlerThreadTest, ASecondRegistrationOfAPhyKeepsTheFirstHandler)
{
    RecordingLinkHandler second;
    thread_.addChangeHandler(&phy_, &handler_);
    thread_.addChangeHandler(&phy_, &second);
    EXPECT_EQ(thread_.getPhyCount(), 1u);
    phy_.setLink(true, 1000, true);
    thread_.pollAll();
    EXPECT_EQ(handler_.reports().size(), 1u);
    EXPECT_TRUE(second.reports().empty());
}

TEST_F(EthernetLinkHandlerThreadTest, TheRunningThreadReportsChangesAndStops)
{
    FakeEthernetPhy other;
    RecordingLinkHandler otherHandler;
    thread_.addChangeHandler(&phy_, &handler_);
    thread_.addChangeHandler(&other, &otherHandler);
    ASSERT_EQ(thread_.start(), 0);
    phy_.setLink(true, 1000, true);
    other.setLink(true, 10, false);
    // The reports come from the other thread, so the test waits for them instead of counting at
    // once.
    EXPECT_TRUE(waitUntil([&] { return handler_.reports().size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return otherHandler.reports().size() == 1; }));
    EXPECT_EQ(thread_.stop(), 0);
    // Read after stop() has returned: from here on the count must stand still.
    const unsigned polled = phy_.updates();
    EXPECT_FALSE(thread_.isRunning());
    EXPECT_EQ(phy_.updates(), polled);
}

TEST_F(EthernetLinkHandlerThreadTest, AThreadWithoutPhysStillStops)
{
    ASSERT_EQ(thread_.start(), 0);
    EXPECT_EQ(thread_.stop(), 0);
    // And starts again after a stop.
    ASSERT_EQ(thread_.start(), 0);
    EXPECT_EQ(thread_.stop(), 0);
}

}  // namespace

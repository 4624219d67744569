/*
 * Runs a mounted device against an emulated board and checks how subscriptions, held by listeners
 * in the process or by clients, turn into OPEN and CLOSE commands on the board link, and how the
 * board's changes come back to the listeners. The tests compare the handler's counts per path with
 * the commands the board recorded. Commands and changes travel asynchronously, so a test first
 * calls settle() or polls with eventually(). Checks that something was not sent depend on this
 * most, as they would otherwise pass too early.
 */
#include "BoardLinkFixture.h"

#include "boards/SubscriptionHandler.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace board_link_test {
namespace {

// Keeps each change as "path.property=value" in order of arrival. Changes are delivered while the
// test thread polls, so the list is touched only under mutex_.
class RecordingListener : public MountedDevice::SubscriptionListenerBase
{
public:
    void onPropertyChange(const std::string& path, const std::string& property,
                          const std::string& value, MountedDevice* device) override
    {
        {
            // The inner block releases the lock before onChange runs. A callback that reads
            // changes() would otherwise lock the same non-recursive mutex twice.
            std::lock_guard<std::mutex> guard(mutex_);
            changes_.push_back(path + "." + property + "=" + value);
        }
        if (onChange) {
            onChange(device);
        }
    }
    // Returns a copy made under the lock, so a caller can walk through it while further changes
    // arrive.
    std::vector<std::string> changes() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return changes_;
    }
    bool waitFor(const std::string& change) const
    {
        // Each poll looks through a fresh copy and compares the whole string, so path, property
        // and value must all match exactly.
        return eventually([&] {
            for (const std::string& seen : changes()) {
                if (seen == change) {
                    return true;
                }
            }
            return false;
        });
    }
    // Called without the lock, so set it before subscribing. While it is empty, changes are only
    // recorded.
    std::function<void(MountedDevice*)> onChange;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> changes_;
};

class SubscriptionTest : public BoardLinkTest
{
protected:
    MountedDevice::SubscriptionHandler::SubscriptionCount count(const char* path)
    {
        return device_->getSubscriptionHandler()->getSubscriptionCount(path);
    }
    // Sends the operation the way a client's request does and returns the command's error code.
    // The unique_ptr takes over the command that sendCommandSync() returns.
    Bx3ErrorCodes_t client(BX3OperationType operation, const char* path)
    {
        NodePath nodePath(path);
        std::unique_ptr<BoardCommand> command(
            device_->sendCommandSync(operation, &nodePath, String(), String()));
        return command->getErrorCode();
    }
    // Every command before it has been answered once the board answered this.
    void settle()
    {
        String line;
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // goes on.
        ASSERT_TRUE(device_->readProperty("/SYS/HEALTH", "TemperatureState", &line));
    }

    RecordingListener first_;
    RecordingListener second_;
};

TEST_F(SubscriptionTest, ManyListenersCostOneOpenAndOneClose)
{
    device_->subscribe("/SYS/HEALTH", &first_, false);
    device_->subscribe("/SYS/HEALTH", &second_, false);
    settle();
    EXPECT_EQ(board_->countReceived("OPEN /SYS/HEALTH"), 1U);
    EXPECT_EQ(count("/SYS/HEALTH").cpu, 2);
    device_->unSubscribe(&first_);
    // Without this wait the check for 0 CLOSE commands could pass while one is still on its way.
    settle();
    EXPECT_EQ(board_->countReceived("CLOSE /SYS/HEALTH"), 0U);
    device_->unSubscribe(&second_);
    settle();
    EXPECT_EQ(board_->countReceived("CLOSE /SYS/HEALTH"), 1U);
    EXPECT_TRUE(device_->getSubscriptionHandler()->getOpenNodesList().empty());
}

TEST_F(SubscriptionTest, TheSameListenerTwiceStaysRegisteredOnce)
{
    device_->subscribe("/SYS/HEALTH", &first_, false);
    // The second call must add neither an OPEN nor a count. The single recorded change further
    // down shows that delivery is not doubled either.
    device_->subscribe("/SYS/HEALTH", &first_, false);
    settle();
    EXPECT_EQ(board_->countReceived("OPEN /SYS/HEALTH"), 1U);
    EXPECT_EQ(count("/SYS/HEALTH").cpu, 1);
    board_->setValue("/SYS/HEALTH", "TemperatureState", "Warning");
    ASSERT_TRUE(first_.waitFor("/SYS/HEALTH.TemperatureState=Warning"));
    EXPECT_EQ(first_.changes().size(), 1U);
}

// Clients and listeners are counted apart, but the path stays open on the board while either count
// is above zero. Here client goes 0, 1, 0 while cpu stays 1, so the board sees one OPEN and no
// CLOSE.
TEST_F(SubscriptionTest, AClientSharesAPathAListenerHoldsWithoutTheBoardSeeingIt)
{
    device_->subscribe("/SYS/HEALTH", &first_, false);
    settle();
    EXPECT_EQ(client(CLIENT_OPEN, "/SYS/HEALTH"), BX3_OK);
    EXPECT_EQ(count("/SYS/HEALTH").client, 1);
    EXPECT_EQ(count("/SYS/HEALTH").cpu, 1);
    EXPECT_EQ(client(CLIENT_CLOSE, "/SYS/HEALTH"), BX3_OK);
    EXPECT_EQ(count("/SYS/HEALTH").client, 0);
    EXPECT_EQ(count("/SYS/HEALTH").cpu, 1);
    EXPECT_EQ(board_->countReceived("OPEN /SYS/HEALTH"), 1U);
    EXPECT_EQ(board_->countReceived("CLOSE /SYS/HEALTH"), 0U);
}

TEST_F(SubscriptionTest, AClientAloneOpensAndClosesOnTheBoard)
{
    EXPECT_EQ(client(CLIENT_OPEN, "/MEDIA/VIDEO/I1"), BX3_OK);
    EXPECT_EQ(count("/MEDIA/VIDEO/I1").client, 1);
    EXPECT_TRUE(device_->getSubscriptionHandler()->hasClientSubscription("/MEDIA/VIDEO/I1"));
    EXPECT_EQ(client(CLIENT_CLOSE, "/MEDIA/VIDEO/I1"), BX3_OK);
    // Checked before settle(): the path leaves the list when the CLOSE is issued, not when the
    // board answers it.
    EXPECT_TRUE(device_->getSubscriptionHandler()->getOpenNodesList().empty());
    // A client's OPEN and CLOSE do not wait for the board's answer.
    settle();
    EXPECT_EQ(board_->countReceived("OPEN /MEDIA/VIDEO/I1"), 1U);
    EXPECT_EQ(board_->countReceived("CLOSE /MEDIA/VIDEO/I1"), 1U);
    // A refusal of the board is an answer, and counts.
    EXPECT_EQ(client(CLIENT_OPEN, "/NO/SUCH"), BX3_OK);
    EXPECT_EQ(count("/NO/SUCH").client, 1);
}

TEST_F(SubscriptionTest, WhileInitialisingEveryOpenAndCloseReachesTheBoard)
{
    // In this state paths are not shared on the link: two subscriptions give two OPENs, and
    // removing first_ sends a CLOSE although second_ still holds the path.
    link_.setInitializing(true);
    device_->subscribe("/SYS/HEALTH", &first_, false);
    device_->subscribe("/SYS/HEALTH", &second_, false);
    device_->unSubscribe(&first_);
    settle();
    EXPECT_EQ(board_->countReceived("OPEN /SYS/HEALTH"), 2U);
    EXPECT_EQ(board_->countReceived("CLOSE /SYS/HEALTH"), 1U);
}

TEST_F(SubscriptionTest, ChangesReachTheListenersOfExactlyThatPath)
{
    device_->subscribe("/SYS/HEALTH", &first_, false);
    device_->subscribe("/MEDIA/VIDEO/I1", &second_, false);
    settle();
    // A listener's hold raises only the cpu count, so it does not pass for a client's.
    EXPECT_FALSE(device_->getSubscriptionHandler()->hasClientSubscription("/SYS/HEALTH"));
    board_->setValue("/SYS/HEALTH", "TemperatureState", "Warning");
    // The value contains the line end of the link's own protocol, so it can only arrive whole if
    // it was escaped on the way.
    board_->setValue("/MEDIA/VIDEO/I1", "HdcpSupport", "a\r\nb");
    ASSERT_TRUE(first_.waitFor("/SYS/HEALTH.TemperatureState=Warning"));
    // Values arrive plain, unescaped once.
    ASSERT_TRUE(second_.waitFor("/MEDIA/VIDEO/I1.HdcpSupport=a\r\nb"));
    EXPECT_EQ(first_.changes().size(), 1U);
    board_->addProperty("/SYS/HEALTH", "Fan", "on", true);
    ASSERT_TRUE(first_.waitFor("/SYS/HEALTH.Fan=on"));
    board_->removeProperty("/SYS/HEALTH", "Fan");
    // A real change sent after the removal: once it arrives, an entry for the removal would be
    // there too. The three are Warning, Fan=on and Error.
    board_->setValue("/SYS/HEALTH", "TemperatureState", "Error");
    ASSERT_TRUE(first_.waitFor("/SYS/HEALTH.TemperatureState=Error"));
    // A DEL is no change for a listener.
    EXPECT_EQ(first_.changes().size(), 3U);
}

TEST_F(SubscriptionTest, AnUpdatingSubscriptionDeliversTheCurrentValues)
{
    // The path is given without its leading slash, yet changes are reported under "/SYS/HEALTH".
    device_->subscribe("SYS/HEALTH", &first_, true);
    // OverallHealthState is the last of the 16 values, so the copy taken after this wait is
    // complete.
    ASSERT_TRUE(first_.waitFor("/SYS/HEALTH.OverallHealthState=OK"));
    const std::vector<std::string> changes = first_.changes();
    // Must be an ASSERT, because the element accesses below rely on the size.
    ASSERT_EQ(changes.size(), 16U);
    EXPECT_EQ(changes.front(),
              "/SYS/HEALTH.Temperature0=41.00 C;0.00;70.00;0.00;80.00;41.00;41.00");
    EXPECT_EQ(changes[3], "/SYS/HEALTH.Voltage2_3V3=3.31 V;3.14;3.47;2.97;3.63;3.31;3.31");
    EXPECT_EQ(
        std::vector<std::string>(changes.end() - 3, changes.end()),
        (std::vector<std::string>{"/SYS/HEALTH.TemperatureState=OK", "/SYS/HEALTH.VoltageState=OK",
                                  "/SYS/HEALTH.OverallHealthState=OK"}));
}

TEST_F(SubscriptionTest, OpenPathsAreListedInByteOrder)
{
    device_->subscribe("/MEDIA/VIDEO/I1", &first_, false);
    device_->subscribe("/MEDIA/AUDIO/S1", &first_, false);
    device_->subscribe("/SYS/HEALTH", &first_, false);
    EXPECT_EQ(device_->getSubscriptionHandler()->getOpenNodesList(),
              (std::list<std::string>{"/MEDIA/AUDIO/S1", "/MEDIA/VIDEO/I1", "/SYS/HEALTH"}));
    device_->unSubscribe(&first_);
    settle();
    const std::vector<std::string> received = board_->getReceivedCommands();
    // The last command received is the read from settle(), so the three before it, end - 4 up to
    // end - 1, are the CLOSEs. They too come in byte order, not in the order of subscribing.
    const std::vector<std::string> closes(received.end() - 4, received.end() - 1);
    EXPECT_EQ(closes, (std::vector<std::string>{"CLOSE /MEDIA/AUDIO/S1", "CLOSE /MEDIA/VIDEO/I1",
                                                "CLOSE /SYS/HEALTH"}));
}

TEST_F(SubscriptionTest, AListenerMaySubscribeFromInsideItsChange)
{
    std::atomic<bool> subscribed{false};
    first_.onChange = [&](MountedDevice* from) {
        // Only the first change subscribes; exchange() returns true for later ones. second_ must
        // still get its change although the subscriptions are altered during delivery.
        if (!subscribed.exchange(true)) {
            from->subscribe("/MEDIA/VIDEO/I2", &first_, false);
        }
    };
    device_->subscribe("/SYS/HEALTH", &first_, false);
    device_->subscribe("/SYS/HEALTH", &second_, false);
    settle();
    board_->setValue("/SYS/HEALTH", "TemperatureState", "Warning");
    ASSERT_TRUE(second_.waitFor("/SYS/HEALTH.TemperatureState=Warning"));
    settle();
    EXPECT_EQ(board_->countReceived("OPEN /MEDIA/VIDEO/I2"), 1U);
    EXPECT_EQ(count("/MEDIA/VIDEO/I2").cpu, 1);
}

TEST_F(SubscriptionTest, AnOpenOfTheBoardThatIsRefusedIsLogged)
{
    device_->subscribe("/NO/SUCH", &first_, false);
    settle();
    ASSERT_TRUE(eventually([&] {
        for (const RecordingLog::Entry& entry : log_.entries()) {
            if (entry.level == Log::Error && entry.text == "Failed to open node: /NO/SUCH") {
                return true;
            }
        }
        return false;
    }));
    // A refused OPEN does not take the listener out again.
    EXPECT_EQ(count("/NO/SUCH").cpu, 1);
}

TEST_F(SubscriptionTest, AClientOpenOfABoardThatDoesNotAnswerIsCountedAtOnce)
{
    sim::BoardEmulator::Faults silent;
    silent.silent = true;
    board_->setFaults(silent);
    // Counted as it goes out, so that the client's CLOSE reaches the board
    // too; its caller does not wait for the board.
    EXPECT_EQ(client(CLIENT_OPEN, "/SYS/HEALTH"), BX3_OK);
    EXPECT_EQ(count("/SYS/HEALTH").client, 1);
    EXPECT_EQ(client(CLIENT_CLOSE, "/SYS/HEALTH"), BX3_OK);
    EXPECT_EQ(count("/SYS/HEALTH").client, 0);
    // The silent board still records what it receives. settle() is no use here, since its read
    // would get no answer, so the test polls.
    ASSERT_TRUE(eventually([&] { return board_->countReceived("CLOSE /SYS/HEALTH") == 1U; }));
}

TEST_F(SubscriptionTest, AClientOpenOfABoardWithoutStreamCountsNothing)
{
    link_.dropStream();
    // Unlike with the silent board, the OPEN cannot go out at all: the client gets an error and
    // the count stays 0.
    EXPECT_EQ(client(CLIENT_OPEN, "/SYS/HEALTH"), BX3_NOT_EXISTS);
    EXPECT_EQ(count("/SYS/HEALTH").client, 0);
}

}  // namespace
}  // namespace board_link_test

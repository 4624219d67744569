// A board's life in the frame, as the board manager drives it: seated,
// connected, reset, held, updated and disconnected, with the chassis's
// emulated boards in the test's control network.
#include "BoardFrame.h"
#include "RecordingBoardServices.h"
#include "RequestPass.h"
#include "boards/Board.h"
#include "boards/BoardNode.h"
#include "objecttree/NodeStructure.h"
#include "sim/BoardEmulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using board_frame::BoardFrame;
using board_frame::eventually;
using S = BoardStateMachine::State;

constexpr uint8_t kIb1Pin = 5;

// Every state a board enters, in order.
class StateRecorder : public StateMachine::StateChangeListener
{
public:
    void signalNewState(unsigned char state) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        seen_.push_back(BoardStateMachine::getStateAsString(state));
    }
    std::vector<std::string> seen()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return seen_;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        seen_.clear();
    }
    // The states in this order, others between them allowed. The listener
    // hears of a state after the status node shows it: waited for.
    bool sawInOrder(const std::vector<std::string>& wanted)
    {
        return eventually([&] { return sawInOrderNow(wanted); });
    }
    bool sawInOrderNow(const std::vector<std::string>& wanted)
    {
        const std::vector<std::string> all = seen();
        auto at = all.begin();
        for (const std::string& state : wanted) {
            at = std::find(at, all.end(), state);
            if (at == all.end()) {
                return false;
            }
            ++at;
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> seen_;
};

class BoardLifeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame_.control.isReady());
        ASSERT_EQ(frame_.init(), 0);
        ib1_ = frame_.board("IB1");
        ASSERT_NE(ib1_, nullptr);
        ib1_->listeners.push_back(&states_);
    }
    void startWithIb1()
    {
        ASSERT_EQ(frame_.seat("IB1", "IB"), "");
        frame_.start();
        ASSERT_TRUE(frame_.waitForStatus("IB1", "Operational")) << frame_.status("IB1");
    }
    Bx3ErrorCodes_t call(const std::string& path, const char* method, const char* arguments)
    {
        char result[256] = {};
        std::shared_ptr<Bx3Node> node =
            NodeStructure::getInstance()->getNode(NodePath(path.c_str()));
        return node ? node->callMethod(method, arguments, result, sizeof(result)) : BX3_NOT_EXISTS;
    }
    Bx3ErrorCodes_t set(const std::string& path, const char* property, const char* value)
    {
        char text[64] = {};
        std::strncpy(text, value, sizeof(text) - 1);
        std::shared_ptr<Bx3Node> node =
            NodeStructure::getInstance()->getNode(NodePath(path.c_str()));
        return node ? node->setPropertyValue(property, text, sizeof(text)) : BX3_NOT_EXISTS;
    }
    // A reset holds the line for all its ticks, then the board comes back.
    void expectAWholeReset()
    {
        EXPECT_EQ(call("/SYS/IB1", "reset", ""), BX3_OK);
        frame_.timers.tickAll(Board::kResetTicks - 1);
        EXPECT_TRUE(pinHeldLow(kIb1Pin));
        frame_.timers.tickAll(1);
        EXPECT_TRUE(frame_.waitForStatus("IB1", "Operational"));
    }
    bool pinHeldLow(uint8_t pin)
    {
        return frame_.expander().isOutput(pin) && !frame_.expander().level(pin);
    }

    // Outlives the frame, whose board thread tells it until the frame stops.
    StateRecorder states_;
    RecordingBoardServices services_;
    BoardFrame frame_{BoardFrame::withServices(&services_)};
    Board* ib1_ = nullptr;
};

TEST_F(BoardLifeTest, ASeatedBoardIsConnectedAndBecomesOperational)
{
    ASSERT_NO_FATAL_FAILURE(startWithIb1());

    EXPECT_EQ(frame_.status("OB3"), "Not present");
    EXPECT_EQ(frame_.get("/SYS/IB1", "IpAddress"), "172.16.16.100");
    EXPECT_TRUE(frame_.log.waitFor("Connection opened to [IB1] [172.16.16.100:6107]"));
    EXPECT_TRUE(
        frame_.log.waitFor("Board [IB1] added to Communication Queue [172.16.16.100:6107]"));
    EXPECT_TRUE(states_.sawInOrder(
        {"Not present", "Seated", "Connecting", "Connected", "Initializing", "Operational"}));
    // The board's own tree answers under MNT.
    EXPECT_EQ(frame_.get("/SYS/IB1/MNT/MANAGEMENT/UID", "ProductName"),
              frame_.emulator("IB1")->getValue("/MANAGEMENT/UID", "ProductName"));
    EXPECT_TRUE(frame_.manager->isBoardCommunicationGood());
    // The reader takes at most 1023 bytes a read: answers that end at, just
    // past or far past that bound come whole.
    for (size_t length : {990u, 991u, 992u, 1023u, 2100u}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'x');
        frame_.emulator("IB1")->setValue("/MANAGEMENT/UID", "ProductName", name);
        EXPECT_EQ(frame_.get("/SYS/IB1/MNT/MANAGEMENT/UID", "ProductName"), name);
    }

    // Adding it again changes nothing; removing a board that is not read
    // neither.
    frame_.manager->addBoardToCommunicationQueue(ib1_);
    EXPECT_TRUE(frame_.log.waitFor("Board [IB1] already present in Communication Queue!"));
    frame_.manager->removeBoardFromCommunicationQueue(frame_.board("OB3"));
    EXPECT_TRUE(frame_.log.waitFor("Board [OB3] not found in Communication Queue!"));
    EXPECT_TRUE(frame_.manager->isBoardInCommunicationQueue(ib1_));
}

TEST_F(BoardLifeTest, ResetHoldsTheLineLowForFiftyTicksThenReconnects)
{
    ASSERT_NO_FATAL_FAILURE(startWithIb1());
    states_.clear();

    EXPECT_EQ(call("/SYS/IB1", "reset", ""), BX3_OK);
    EXPECT_EQ(frame_.status("IB1"), "Reset");
    EXPECT_TRUE(pinHeldLow(kIb1Pin));
    EXPECT_FALSE(frame_.manager->isBoardInCommunicationQueue(ib1_));
    EXPECT_FALSE(frame_.emulator("IB1")->isRunning());

    frame_.timers.tickAll(Board::kResetTicks - 1);
    // A presence query meanwhile leaves the line as it is.
    EXPECT_TRUE(ib1_->isBoardPresent());
    EXPECT_TRUE(pinHeldLow(kIb1Pin));
    EXPECT_FALSE(ib1_->isResetDone());
    EXPECT_EQ(frame_.status("IB1"), "Reset");

    frame_.timers.tickAll(1);
    EXPECT_TRUE(frame_.expander().level(kIb1Pin));
    ASSERT_TRUE(frame_.waitForStatus("IB1", "Operational"));
    EXPECT_FALSE(frame_.expander().isOutput(kIb1Pin));
    EXPECT_FALSE(frame_.timers.isRegistered(ib1_));
    EXPECT_TRUE(states_.sawInOrder({"Reset", "Seated", "Connecting", "Operational"}));

    // The next reset is as long again.
    expectAWholeReset();
}

// Inside a client's request the reset waits for the board manager, which
// raises it: the processor's thread, holding the node, runs no state action.
TEST_F(BoardLifeTest, AResetInARequestIsRaisedByTheBoardManagerWhileTheRequestWaits)
{
    ASSERT_NO_FATAL_FAILURE(startWithIb1());
    states_.clear();
    request_pass::Request request("CALL /SYS/IB1:reset()");

    EXPECT_EQ(request.pass([&] { return call("/SYS/IB1", "reset", ""); }), BX3_OK);
    ASSERT_TRUE(request.waits().isWaiting());
    const std::shared_ptr<RequestWait::Step> step = request.waits().pendingStep();
    ASSERT_TRUE(eventually([&] { return step->isFinished(); }));
    EXPECT_TRUE(states_.sawInOrder({"Reset"}));

    EXPECT_EQ(request.pass([&] { return call("/SYS/IB1", "reset", ""); }), BX3_OK);
    EXPECT_FALSE(request.waits().isWaiting());
    frame_.timers.tickAll(Board::kResetTicks);
    ASSERT_TRUE(frame_.waitForStatus("IB1", "Operational"));
    // One reset: the second pass only took its answer.
    const std::vector<std::string> seen = states_.seen();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "Reset"), 1);
}

TEST_F(BoardLifeTest, AnErrorDuringTheResetEndsThePulseAndLetsTheBoardGo)
{
    ASSERT_NO_FATAL_FAILURE(startWithIb1());
    EXPECT_EQ(call("/SYS/IB1", "reset", ""), BX3_OK);
    frame_.timers.tickAll(10);
    ASSERT_TRUE(pinHeldLow(kIb1Pin));

    EXPECT_TRUE(ib1_->event_Error());
    EXPECT_FALSE(frame_.timers.isRegistered(ib1_));
    EXPECT_FALSE(frame_.expander().isOutput(kIb1Pin));
    EXPECT_EQ(frame_.status("IB1"), "Error");
    // A reset from Error starts a whole pulse again.
    expectAWholeReset();
}

TEST_F(BoardLifeTest, AnUpdateTakesTheLinkAndTheBoardIsReadAgainAfterIt)
{
    ASSERT_NO_FATAL_FAILURE(startWithIb1());
    services_.accept = true;
    EXPECT_EQ(call("/SYS/IB1/DEBUG", "updateFirmware", "forceUpdate"), BX3_OK);
    EXPECT_EQ(frame_.status("IB1"), "FirmwareUpdate");
    EXPECT_FALSE(frame_.manager->isBoardInCommunicationQueue(ib1_));

    EXPECT_TRUE(ib1_->event_updateDone());
    ASSERT_TRUE(frame_.waitForStatus("IB1", "Operational"));
    EXPECT_TRUE(frame_.log.waitFor("Board [IB1] added to Communication Queue", 2));
    EXPECT_EQ(frame_.get("/SYS/IB1/MNT/MANAGEMENT/UID", "PartNumber"),
              frame_.emulator("IB1")->getValue("/MANAGEMENT/UID", "PartNumber"));
}

TEST_F(BoardLifeTest, TheDebugHoldKeepsTheBoardInResetUntilItIsLetGo)
{
    ASSERT_NO_FATAL_FAILURE(startWithIb1());
    states_.clear();

    EXPECT_EQ(set("/SYS/IB1/DEBUG", "setReset", "false"), BX3_OK);
    EXPECT_EQ(frame_.status("IB1"), "Debug");
    EXPECT_TRUE(pinHeldLow(kIb1Pin));
    // The link went with the hold; no presence query lets the board go.
    EXPECT_FALSE(frame_.manager->isBoardInCommunicationQueue(ib1_));
    EXPECT_TRUE(ib1_->isBoardPresent());
    EXPECT_TRUE(pinHeldLow(kIb1Pin));
    EXPECT_TRUE(eventually([&] { return !frame_.emulator("IB1")->isRunning(); }));

    EXPECT_EQ(set("/SYS/IB1/DEBUG", "setReset", "true"), BX3_OK);
    ASSERT_TRUE(frame_.waitForStatus("IB1", "Operational"));
    EXPECT_TRUE(states_.sawInOrder({"Debug", "Seated", "Connecting", "Operational"}));
    // A new connection, read again.
    EXPECT_EQ(frame_.get("/SYS/IB1/MNT/MANAGEMENT/UID", "SerialNumber"),
              frame_.emulator("IB1")->getValue("/MANAGEMENT/UID", "SerialNumber"));

    // An update request of a board that is not there is refused.
    EXPECT_EQ(call("/SYS/OB3/DEBUG", "updateFirmware", ""), BX3_ILLEGAL_OPERATION);
    // A hold set while the slot is empty only drives the line.
    EXPECT_EQ(set("/SYS/OB3/DEBUG", "setReset", "0"), BX3_OK);
    EXPECT_EQ(frame_.status("OB3"), "Not present");
    EXPECT_TRUE(pinHeldLow(11));
    EXPECT_TRUE(frame_.board("OB3")->isDebugHold());
}

// A line the expander refuses answers an error and changes nothing; once
// the expander answers again the same request holds the board.
TEST_F(BoardLifeTest, AHoldTheLineRefusesIsAnErrorAndChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startWithIb1());
    frame_.chassis().faults().set("i2c-2:20", sim::FaultKind::nack);
    EXPECT_EQ(set("/SYS/IB1/DEBUG", "setReset", "false"), BX3_INTERNAL_ERROR);
    frame_.chassis().faults().clear("i2c-2:20");
    EXPECT_EQ(frame_.get("/SYS/IB1/DEBUG", "setReset"), "true");
    EXPECT_FALSE(ib1_->isDebugHold());
    EXPECT_EQ(frame_.status("IB1"), "Operational");
    EXPECT_FALSE(pinHeldLow(kIb1Pin));
    EXPECT_TRUE(frame_.log.waitFor("[IB1] presence/reset line cannot be made low", 1));

    EXPECT_EQ(set("/SYS/IB1/DEBUG", "setReset", "false"), BX3_OK);
    EXPECT_EQ(frame_.status("IB1"), "Debug");
    EXPECT_TRUE(pinHeldLow(kIb1Pin));
}

TEST_F(BoardLifeTest, UpdateOptionsAreReadFromTheOneArgument)
{
    ASSERT_NO_FATAL_FAILURE(startWithIb1());
    const struct
    {
        const char* argument;
        const char* request;
    } cases[] = {
        {"", "IB1"},
        {"forceUpdate,forceFwuUpdate", "IB1 force forceFwu"},
        {",forceFwuUpdate", "IB1 forceFwu"},
        {"forceFWuUpdate,ForceUpdate", "IB1"},
        {"forceUpdate,", "IB1 force"},
    };
    for (const auto& c : cases) {
        // The engine refuses the task: the board stays, the request counts.
        EXPECT_EQ(call("/SYS/IB1/DEBUG", "updateFirmware", c.argument), BX3_OK) << c.argument;
        EXPECT_EQ(services_.updates().back(), c.request) << c.argument;
        EXPECT_EQ(frame_.status("IB1"), "Operational");
    }
    EXPECT_EQ(call("/SYS/IB1", "reset", ""), BX3_OK);
    EXPECT_EQ(call("/SYS/IB1/DEBUG", "updateFirmware", "forceUpdate"), BX3_ILLEGAL_OPERATION);
}

TEST_F(BoardLifeTest, EveryLostConnectionIsOneLineAndTheBoardComesBack)
{
    ASSERT_NO_FATAL_FAILURE(startWithIb1());
    BoardNode& node = *ib1_->getBoardNode();
    const char* closed = "Connection closed [IB1] [172.16.16.100:6107]";
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        node.setProductName("ZARN-4K-IB");
        node.setPartNumber("73405500");
        ASSERT_TRUE(frame_.emulator("IB1")->waitForConnectionCount(1, board_frame::kPatienceMs));
        states_.clear();
        frame_.emulator("IB1")->closeConnections();
        ASSERT_TRUE(frame_.log.waitFor(closed, i));
        ASSERT_TRUE(states_.sawInOrder({"Connecting", "Operational"}));
        // What the board reported went with the connection; the new one
        // read it again.
        EXPECT_EQ(frame_.get("/SYS/IB1", "ProductName"), "ZARN-4IB");
        EXPECT_EQ(frame_.get("/SYS/IB1", "PartNumber"), "73405501");
        EXPECT_EQ(frame_.get("/SYS/IB1", "IpAddress"), "172.16.16.100");
    }
    EXPECT_EQ(frame_.log.count(closed), 20);
    EXPECT_EQ(ib1_->getTriesLeft(), BoardStateMachine::kBootTries);
}

TEST_F(BoardLifeTest, ABoardThatRefusesConnectionsTimesOutIntoError)
{
    ASSERT_EQ(frame_.seat("IB1", "IB"), "");
    sim::BoardEmulator::Faults refusing;
    refusing.refuseConnections = true;
    frame_.emulator("IB1")->setFaults(refusing);
    frame_.start();
    // Refused at once or once the attempt ends: either way, again and again.
    // The log socket drops datagrams when its reader lags, so one surviving
    // line per round is all this waits for.
    const auto refused = [&] {
        return frame_.log.count("Connection failed to [IB1] [172.16.16.100:6107] [111]") +
                   frame_.log.count("[IB1] [172.16.16.100:6107] Connect return code") >=
               1;
    };
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(eventually(refused)) << "round " << round;
        EXPECT_EQ(frame_.status("IB1"), "Connecting");
        frame_.log.clear();
    }

    frame_.clock.advance(BoardStateMachine::kConnectTimeoutMs);
    ASSERT_TRUE(frame_.waitForStatus("IB1", "Error"));
    EXPECT_TRUE(frame_.log.waitFor(
        "Connection timeout (60 seconds) exceeded, falling back to error state."));
}

TEST_F(BoardLifeTest, ARemovedBoardGoesBackToNotPresent)
{
    ASSERT_NO_FATAL_FAILURE(startWithIb1());
    ASSERT_EQ(frame_.unseat("IB1"), "");
    ASSERT_TRUE(frame_.waitForStatus("IB1", "Not present"));
    EXPECT_TRUE(states_.sawInOrder({"Operational", "Not present"}));
    EXPECT_FALSE(frame_.manager->isBoardInCommunicationQueue(ib1_));
}

TEST_F(BoardLifeTest, TheHealthMirrorShowsTheBoardNodesTexts)
{
    ASSERT_NO_FATAL_FAILURE(startWithIb1());
    ib1_->getBoardNode()->setSerialNumber("4711");
    EXPECT_EQ(frame_.get("/HEALTH/IB1", "Status"), "Operational");
    EXPECT_EQ(frame_.get("/HEALTH/IB1", "SerialNumber"), "4711");
    EXPECT_EQ(frame_.get("/HEALTH/OB3", "Status"), "Not present");
    EXPECT_EQ(frame_.get("/HEALTH/OB3", "PartNumber"), "");
}

}  // namespace

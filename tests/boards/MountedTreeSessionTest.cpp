// A controller's session with a board's tree mounted at /SYS/IB1/MNT: the
// daemon's protocol server in the user network, the board in the control
// network, as on the device.
#include "BoardLinkFixture.h"

#include "objecttree/NodeStructure.h"
#include "protocol/MessageCoordinator.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/ProtocolClient.h"
#include "protocol/ProtocolHandler.h"
#include "protocol/TcpProtocolClientAcceptor.h"
#include "support/TcpTestPeer.h"

#include <memory>
#include <string>

namespace board_link_test {
namespace {

// The client connects to this port, and TearDown writes it back into the acceptor's static port.
constexpr unsigned short kBx3Port = 6107;

// Requests travel from client_ through the protocol server and the node tree to the mounted
// device, and from there over the link to the emulated board. The tests compare both ends: the
// text the client reads and the commands the board received.
class MountedTreeSession : public BoardLinkTest
{
protected:
    // The tree has to stand before the server starts, and the server has to listen before the
    // client connects.
    void SetUp() override
    {
        BoardLinkTest::SetUp();
        ASSERT_TRUE(user_.isReady());
        root_ = std::make_shared<Bx3Node>("");
        auto management = std::make_shared<Bx3Node>("MANAGEMENT");
        network_ = std::make_shared<Bx3Node>("NETWORK");
        sys_ = std::make_shared<Bx3Node>("SYS");
        ib1_ = std::make_shared<Bx3Node>("IB1");
        root_->addChildNode(management);
        management->addChildNode(network_);
        root_->addChildNode(sys_);
        sys_->addChildNode(ib1_);
        // The tree is given a plain pointer while the fixture keeps device_, so TearDown has to
        // take the child out again before the base class cleans up.
        ib1_->addChild(device_.get());
        NodeStructure::getInstance()->setRootNode(root_);
        NotificationGenerator::getInstance()->reset();
        ASSERT_TRUE(ProtocolHandler::init(network_, user_.getPath()));
        NotificationGenerator::getInstance()->enableNotifications();
        // The result is carried out of the lambda and checked here, because a failed ASSERT inside
        // it would leave only the lambda and not SetUp.
        int started = -1;
        runOnOwnThread([&] { started = ProtocolHandler::getInstance()->start(); });
        ASSERT_EQ(started, 0);
        bool connected = false;
        // The server was given the path of user_'s network namespace, so the connection has to be
        // made from inside that namespace.
        user_.runInside([&] { connected = client_.connectTo(kBx3Port); });
        ASSERT_TRUE(connected);
    }

    // Goes from the outside in: the client closes, the server stops and is destroyed, and only
    // then is the tree taken apart. The singletons and statics outlive a test, so they are put
    // back for the next one.
    void TearDown() override
    {
        client_.close();
        ProtocolHandler::getInstance()->stop();
        ProtocolHandler::destroyInstance();
        MessageCoordinator::destroy();
        NotificationGenerator::getInstance()->reset();
        ProtocolClient::messageCoordinatorInstance = nullptr;
        TcpProtocolClientAcceptor::initProtocolPortMap();
        TcpProtocolClientAcceptor::portBX3 = kBx3Port;
        ib1_->removeChild(device_.get());
        NodeStructure::getInstance()->resetRootNode();
        BoardLinkTest::TearDown();
    }

    // Reads up to the given ending. An answer of several lines needs the end of its last line:
    // with the default, a listing would stop after its first node.
    std::string exchange(const std::string& request, const std::string& ending = "\r\n")
    {
        // A failed send comes back as text, so the comparison in the test fails and shows the
        // reason.
        if (!client_.send(request)) {
            return "(send failed)";
        }
        return client_.receiveUntil(ending, kPatienceMs);
    }

    TestNetworkNamespace user_;
    std::shared_ptr<Bx3Node> root_, network_, sys_, ib1_;
    TcpTestPeer client_;
};

TEST_F(MountedTreeSession, TheMountListsTheBoardsRoot)
{
    EXPECT_EQ(exchange("GET /SYS/IB1/MNT\r\n", "SYS\r\n"),
              "n- /SYS/IB1/MNT/EDID\r\nn- /SYS/IB1/MNT/MANAGEMENT\r\nn- /SYS/IB1/MNT/MEDIA\r\n"
              "n- /SYS/IB1/MNT/SYS\r\n");
    // The mount's own path is cut off on the way: /SYS/IB1/MNT reaches the board as its root.
    EXPECT_EQ(board_->getReceivedCommands().front(), "GET /");
    // A further MNT/SYS below the mount leads to the board's root as well, yet the answer repeats
    // the path as the client wrote it.
    EXPECT_EQ(exchange("GET /SYS/IB1/MNT/MNT/SYS\r\n", "SYS\r\n"),
              "n- /SYS/IB1/MNT/MNT/SYS/EDID\r\nn- /SYS/IB1/MNT/MNT/SYS/MANAGEMENT\r\n"
              "n- /SYS/IB1/MNT/MNT/SYS/MEDIA\r\nn- /SYS/IB1/MNT/MNT/SYS/SYS\r\n");
    EXPECT_EQ(board_->getReceivedCommands().back(), "GET /");
}

TEST_F(MountedTreeSession, PropertiesMethodsAndManualsComeFromTheBoard)
{
    EXPECT_EQ(exchange("GET /SYS/IB1/MNT/SYS/HEALTH.TemperatureState\r\n"),
              "pr /SYS/IB1/MNT/SYS/HEALTH.TemperatureState=OK\r\n");
    EXPECT_EQ(exchange("GET /SYS/IB1/MNT/SYS/HEALTH.Nope\r\n"),
              "pE /SYS/IB1/MNT/SYS/HEALTH.Nope %E002: Not exists\r\n");
    EXPECT_EQ(exchange("SET /SYS/IB1/MNT/SYS/HEALTH.TemperatureState=1\r\n"),
              "pE /SYS/IB1/MNT/SYS/HEALTH.TemperatureState %E007: Access denied\r\n");
    // A method without a result still answers with the equals sign and nothing after it.
    EXPECT_EQ(exchange("CALL /SYS/IB1/MNT/EDID/E/E2:setDisplayId()\r\n"),
              "mO /SYS/IB1/MNT/EDID/E/E2:setDisplayId=\r\n");
    EXPECT_EQ(board_->getReceivedCommands().back(), "CALL /EDID/E/E2:setDisplayId()");
    EXPECT_EQ(exchange("CALL /SYS/IB1/MNT/EDID/E/E2:nothing()\r\n"),
              "mE /SYS/IB1/MNT/EDID/E/E2:nothing %E002: Not exists\r\n");
    EXPECT_EQ(exchange("MAN /SYS/IB1/MNT/EDID/E/E2:setDisplayId\r\n"),
              "mm /SYS/IB1/MNT/EDID/E/E2:setDisplayId Sets the DisplayID section: 252 digits or "
              "none\r\n");
}

TEST_F(MountedTreeSession, AValueWithALineEndIsOneSetOnTheBoard)
{
    // The doubled backslashes put the escapes themselves on the wire, not a line end. They must
    // stay escaped on the way to the board, since a real line end would cut the SET in two.
    EXPECT_EQ(exchange("SET /SYS/IB1/MNT/MEDIA/VIDEO/I1.Label=a\\r\\n0009\\#SET /X.y=1\r\n"),
              "pw /SYS/IB1/MNT/MEDIA/VIDEO/I1.Label=a\\r\\n0009\\#SET /X.y=1\r\n");
    const std::vector<std::string> received = board_->getReceivedCommands();
    // Stops the test before received[0] is read from an empty list.
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(received[0], "SET /MEDIA/VIDEO/I1.Label=a\\r\\n0009\\#SET /X.y=1");
    // Only the stored value is unescaped: the line end and the # are real characters here, and the
    // SET behind them is mere text.
    EXPECT_EQ(board_->getValue("/MEDIA/VIDEO/I1", "Label"), "a\r\n0009#SET /X.y=1");
}

TEST_F(MountedTreeSession, ABoardsChangeReachesTheClientThatOpenedIt)
{
    EXPECT_EQ(exchange("OPEN /SYS/IB1/MNT/SYS/HEALTH\r\n"), "o- /SYS/IB1/MNT/SYS/HEALTH\r\n");
    // The open is answered as it goes out, without waiting for the board.
    EXPECT_TRUE(eventually([&] { return board_->countReceived("OPEN /SYS/HEALTH") == 1U; }));
    board_->setValue("/SYS/HEALTH", "TemperatureState", "Warning");
    // Nothing is sent before this read: the change arrives unasked because the node is open.
    EXPECT_EQ(client_.receiveUntil("\r\n", kPatienceMs),
              "CHG /SYS/IB1/MNT/SYS/HEALTH.TemperatureState=Warning\r\n");
    EXPECT_EQ(exchange("GET /SYS/IB1/MNT/SYS/HEALTH.TemperatureState\r\n"),
              "pr /SYS/IB1/MNT/SYS/HEALTH.TemperatureState=Warning\r\n");
    board_->removeProperty("/SYS/HEALTH", "VoltageState");
    EXPECT_EQ(client_.receiveUntil("\r\n", kPatienceMs),
              "DEL pr /SYS/IB1/MNT/SYS/HEALTH.VoltageState\r\n");
    // The close, too, is answered before the board need have seen it, so the board's side is
    // polled.
    EXPECT_EQ(exchange("CLOSE /SYS/IB1/MNT/SYS/HEALTH\r\n"), "c- /SYS/IB1/MNT/SYS/HEALTH\r\n");
    EXPECT_TRUE(eventually([&] { return board_->countReceived("CLOSE /SYS/HEALTH") == 1U; }));
    // The proxy is released with the last close.
    EXPECT_TRUE(eventually([&] { return device_->getLiveSubNodeCount() == 0; }));
}

TEST_F(MountedTreeSession, ASilentBoardAnswersNotExistsAfterItsTimeOut)
{
    sim::BoardEmulator::Faults silent;
    silent.silent = true;
    board_->setFaults(silent);
    // The wait in exchange() has to outlast the device's own time-out, or the read would end
    // before the error line comes.
    EXPECT_EQ(exchange("GET /SYS/IB1/MNT/SYS/HEALTH.TemperatureState\r\n"),
              "pE /SYS/IB1/MNT/SYS/HEALTH.TemperatureState %E002: Not exists\r\n");
}

}  // namespace
}  // namespace board_link_test

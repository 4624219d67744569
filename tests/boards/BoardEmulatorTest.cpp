/*
 * Drives the emulated board over a real TCP connection inside a private network namespace, and
 * compares what the peer receives with what the emulator stores and logs. A test starts a board of
 * one kind, connects a peer, sends request lines and reads up to an expected ending. Faults set on
 * a running board change its later answers or its readiness to accept connections. Health and port
 * changes made through the emulator's own calls reach the peer as CHG lines, provided it has
 * opened the node first. The namespace belongs to the fixture and so outlives the boards and peers
 * local to the tests.
 */
#include "sim/BoardEmulator.h"

#include "support/TcpTestPeer.h"
#include "support/TestNetworkNamespace.h"
#include "support/WaitTimeout.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr int kPatienceMs = kTestWaitMs;

class BoardEmulatorTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(ns_.isReady()); }

    // The number 2 shows up in the board's serial, SIM-IB2. A failed start is recorded but the
    // board is still returned, since a fatal assertion cannot be used in a function with a return
    // value.
    std::unique_ptr<sim::BoardEmulator> start(sim::BoardEmulator::Kind kind)
    {
        auto board = std::make_unique<sim::BoardEmulator>(kind, 2, "127.0.0.1", ns_.getPath());
        EXPECT_TRUE(board->start());
        return board;
    }
    bool connect(TcpTestPeer& peer)
    {
        bool connected = false;
        // Loopback is separate in each network namespace, so the connection has to be made in the
        // one where the board listens. The result comes out through the captured flag.
        ns_.runInside([&] { connected = peer.connectTo(sim::BoardEmulator::kBoardPort); });
        return connected;
    }
    // The ending must not occur earlier in the answer, or the text is cut short: a line end suits
    // a single line, a closing brace a signed answer. A failed send gives a text that matches no
    // expected answer, so the comparison reports it.
    std::string exchange(TcpTestPeer& peer, const std::string& request, const std::string& ending)
    {
        return peer.send(request) ? peer.receiveUntil(ending, kPatienceMs) : "(send failed)";
    }

    TestNetworkNamespace ns_;
};

TEST_F(BoardEmulatorTest, AnswersSignedCommandsInAFrameAndPlainOnesWithout)
{
    auto board = start(sim::BoardEmulator::Kind::IB);
    TcpTestPeer peer;
    ASSERT_TRUE(connect(peer));
    EXPECT_EQ(exchange(peer, "0003#GET /SYS/HEALTH.TemperatureState\r\n", "}\r\n"),
              "{0003\r\npr /SYS/HEALTH.TemperatureState=OK\r\n}\r\n");
    // An unsigned answer has no closing brace to wait for, so the last expected line serves as the
    // ending.
    EXPECT_EQ(
        exchange(peer, "GET /MANAGEMENT/UID.*\r\n", "PartNumber=73405501\r\n"),
        "pr /MANAGEMENT/UID.ProductName=ZARN-4IB\r\npr /MANAGEMENT/UID.SerialNumber=SIM-IB2\r\n"
        "pr /MANAGEMENT/UID.PartNumber=73405501\r\n");
    EXPECT_EQ(exchange(peer, "00FF#GET /EDID/E\r\n", "}\r\n"),
              "{00FF\r\nn- /EDID/E/E1\r\nn- /EDID/E/E2\r\nn- /EDID/E/E3\r\nn- /EDID/E/E4\r\n}\r\n");
    EXPECT_EQ(exchange(peer, "0001#GET /NO\r\n", "}\r\n"),
              "{0001\r\nnE /NO %E002: Not exists\r\n}\r\n");
    // An unknown command is answered with its whole line, signature included, while the missing
    // node above is answered with its path.
    EXPECT_EQ(exchange(peer, "0002#GETVIRTUAL\r\n", "}\r\n"),
              "{0002\r\n-E 0002#GETVIRTUAL %E001: Syntax error\r\n}\r\n");
    // The log keeps arrival order, leaves out the signatures and includes the commands that were
    // answered with an error.
    EXPECT_EQ(board->getReceivedCommands(),
              (std::vector<std::string>{"GET /SYS/HEALTH.TemperatureState", "GET /MANAGEMENT/UID.*",
                                        "GET /EDID/E", "GET /NO", "GETVIRTUAL"}));
}

TEST_F(BoardEmulatorTest, StoresAndEchoesASetAndTellsTheNodesSubscribers)
{
    auto board = start(sim::BoardEmulator::Kind::OB);
    TcpTestPeer peer;
    ASSERT_TRUE(connect(peer));
    EXPECT_EQ(exchange(peer, "OPEN /MEDIA/VIDEO/O1\r\n", "\r\n"), "o- /MEDIA/VIDEO/O1\r\n");
    // The notification follows the closing brace of the answer, so the read has to end on the CHG
    // line. Stopping at the brace would leave it in the socket for the next exchange.
    EXPECT_EQ(exchange(peer, "0004#SET /MEDIA/VIDEO/O1.SetScramble=a\\nb\r\n",
                       "CHG /MEDIA/VIDEO/O1.SetScramble=a\\nb\r\n"),
              "{0004\r\npw /MEDIA/VIDEO/O1.SetScramble=a\\nb\r\n}\r\n"
              "CHG /MEDIA/VIDEO/O1.SetScramble=a\\nb\r\n");
    // The value travels as a backslash and an n, is stored as a real newline, and is escaped again
    // in the echo and the notification.
    EXPECT_EQ(board->getValue("/MEDIA/VIDEO/O1", "SetScramble"), "a\nb");
    EXPECT_EQ(exchange(peer, "SET /EDID/D/D1.Data=00\r\n", "\r\n"),
              "pE /EDID/D/D1.Data %E007: Access denied\r\n");
    // Had the refused write been stored, the value would be 2 characters long.
    EXPECT_EQ(board->getValue("/EDID/D/D1", "Data").size(), 512U);
    EXPECT_EQ(board->getValue("/SYS/VALIDITY", "VideoOutput"), "1;1;1;1");
    EXPECT_FALSE(board->hasNode("/EDID/E/E1"));
}

TEST_F(BoardEmulatorTest, AnAudioBoardHasSixteenSources)
{
    // The checks look into the emulator directly, so no peer is needed.
    auto board = start(sim::BoardEmulator::Kind::LS);
    EXPECT_TRUE(board->hasNode("/MEDIA/AUDIO/S16"));
    EXPECT_TRUE(board->hasNode("/MEDIA/STATUS/AUDIO/O16"));
    EXPECT_FALSE(board->hasNode("/MEDIA/VIDEO"));
    EXPECT_EQ(board->getValue("/MANAGEMENT/UID", "ProductName"), "ZARN-16LS");
}

TEST_F(BoardEmulatorTest, FaultsShapeTheAnswers)
{
    auto board = start(sim::BoardEmulator::Kind::IB);
    TcpTestPeer peer;
    ASSERT_TRUE(connect(peer));
    sim::BoardEmulator::Faults faults;
    // Four properties at two lines per block make two blocks under the same signature. A block
    // with more to follow closes with |} and the last one with }.
    faults.linesPerBlock = 2;
    faults.notificationInBlock = "CHG /SYS/HEALTH.TemperatureState=Warning";
    board->setFaults(faults);
    // The plain brace ending would already match inside the |} of the first block, so the last
    // property line is part of the ending. The notification appears once, after the first line of
    // the first block.
    EXPECT_EQ(
        exchange(peer, "0009#GET /SYS/VALIDITY.*\r\n", "pr /SYS/VALIDITY.AudioOutput=\r\n}\r\n"),
        "{0009\r\npr /SYS/VALIDITY.VideoInput=1;1;1;1\r\n"
        "CHG /SYS/HEALTH.TemperatureState=Warning\r\n"
        "pr /SYS/VALIDITY.VideoOutput=\r\n|}\r\n{0009\r\npr /SYS/VALIDITY.AudioInput=1;1;1;1\r\n"
        "pr /SYS/VALIDITY.AudioOutput=\r\n}\r\n");
    // Starting from fresh faults keeps the previous ones from shaping the next answer too.
    faults = sim::BoardEmulator::Faults();
    // Printed with three digits, as E010, and reported against the node, without the property that
    // was asked for.
    faults.errorCode = 10;
    board->setFaults(faults);
    EXPECT_EQ(exchange(peer, "000A#GET /SYS/HEALTH.TemperatureState\r\n", "}\r\n"),
              "{000A\r\nnE /SYS/HEALTH %E010: Internal error\r\n}\r\n");
    faults = sim::BoardEmulator::Faults();
    // Counted in bytes of the answer: the opening brace, four signature digits and the line end
    // make 7, so two more let just the pr of the first line through.
    faults.closeAfter = 9;
    board->setFaults(faults);
    ASSERT_TRUE(peer.send("000B#GET /SYS/HEALTH.TemperatureState\r\n"));
    EXPECT_EQ(peer.receive(100, kPatienceMs), "{000B\r\npr");
    EXPECT_TRUE(peer.waitForEnd(nullptr, kPatienceMs));
}

TEST_F(BoardEmulatorTest, HealthReadingsAndPortStatesReachTheNodesSubscribers)
{
    auto board = start(sim::BoardEmulator::Kind::IB);
    TcpTestPeer peer;
    ASSERT_TRUE(connect(peer));
    // After the value come the limits of the warning band (0 to 70), those of the error band (0 to
    // 80), then the lowest and highest reading so far.
    EXPECT_EQ(exchange(peer, "GET /SYS/HEALTH.Temperature0\r\n", "\r\n"),
              "pr /SYS/HEALTH.Temperature0=41.00 C;0.00;70.00;0.00;80.00;41.00;41.00\r\n");
    EXPECT_EQ(exchange(peer, "GET /SYS/HEALTH.Voltage2_3V3\r\n", "\r\n"),
              "pr /SYS/HEALTH.Voltage2_3V3=3.31 V;3.14;3.47;2.97;3.63;3.31;3.31\r\n");
    EXPECT_EQ(
        exchange(peer, "GET /MEDIA/STATUS/VIDEO/I2.*\r\n", "HdcpActive=0\r\n"),
        "pr /MEDIA/STATUS/VIDEO/I2.SignalPresent=0\r\npr /MEDIA/STATUS/VIDEO/I2.Connected=0\r\n"
        "pr /MEDIA/STATUS/VIDEO/I2.EmbeddedAudioPresent=0\r\n"
        "pr /MEDIA/STATUS/VIDEO/I2.HdcpActive=0\r\n");
    EXPECT_EQ(exchange(peer, "OPEN /SYS/HEALTH\r\n", "\r\n"), "o- /SYS/HEALTH\r\n");
    EXPECT_EQ(exchange(peer, "OPEN /MEDIA/STATUS/VIDEO/I2\r\n", "\r\n"),
              "o- /MEDIA/STATUS/VIDEO/I2\r\n");

    // A warm board: the reading, its maximum and the states it moves.
    ASSERT_TRUE(board->setHealthReading("Temperature0", 75));
    // 75 is above the warning limit of 70 but below the error limit of 80, so both states move to
    // Warning.
    EXPECT_EQ(peer.receiveUntil("OverallHealthState=Warning\r\n", kPatienceMs),
              "CHG /SYS/HEALTH.Temperature0=75.00 C;0.00;70.00;0.00;80.00;41.00;75.00\r\n"
              "CHG /SYS/HEALTH.TemperatureState=Warning\r\n"
              "CHG /SYS/HEALTH.OverallHealthState=Warning\r\n");
    // A rail past its error band outweighs the warning.
    ASSERT_TRUE(board->setHealthReading("Voltage2_3V3", 2.5));
    // 2.5 is below the lower error limit of 2.97. The lowest reading drops to 2.50 while the
    // highest stays at 3.31, and the overall state takes the worse of Error and Warning.
    EXPECT_EQ(peer.receiveUntil("OverallHealthState=Error\r\n", kPatienceMs),
              "CHG /SYS/HEALTH.Voltage2_3V3=2.50 V;3.14;3.47;2.97;3.63;2.50;3.31\r\n"
              "CHG /SYS/HEALTH.VoltageState=Error\r\n"
              "CHG /SYS/HEALTH.OverallHealthState=Error\r\n");
    // An unknown reading and a value that is not a number are refused. The exact text expected
    // from the peer further down also shows that neither sent a notification.
    EXPECT_FALSE(board->setHealthReading("Temperature9", 50));
    EXPECT_FALSE(board->setHealthReading("Temperature0", std::nan("")));

    // Success is an empty string; otherwise the text gives the reason. States not named in the
    // call stay as they are and send nothing.
    EXPECT_EQ(board->setPortStates("video", "I2", {{"signal", true}, {"hdcp", true}}), "");
    EXPECT_EQ(peer.receiveUntil("HdcpActive=1\r\n", kPatienceMs),
              "CHG /MEDIA/STATUS/VIDEO/I2.SignalPresent=1\r\n"
              "CHG /MEDIA/STATUS/VIDEO/I2.HdcpActive=1\r\n");
    // All or nothing.
    EXPECT_EQ(board->setPortStates("audio", "I1", {{"signal", true}, {"hdcp", true}}),
              "no state hdcp");
    // An audio port has a signal state but no hdcp state, and the refusal of the second also kept
    // the first from being stored.
    EXPECT_EQ(board->getValue("/MEDIA/STATUS/AUDIO/I1", "SignalPresent"), "0");
    EXPECT_EQ(board->setPortStates("video", "I5", {{"plug", true}}), "no port video I5");
    EXPECT_EQ(board->setPortStates("serial", "I1", {{"plug", true}}), "no layer serial");
    EXPECT_EQ(board->setPortStates("audio", "I1", {{"plug", true}}), "");
    EXPECT_EQ(board->getValue("/MEDIA/STATUS/AUDIO/I1", "Connected"), "1");
}

TEST_F(BoardEmulatorTest, AnOutputsPlugIsItsSinkToo)
{
    auto board = start(sim::BoardEmulator::Kind::OB);
    // One plug state sets three properties: Connected as 1 or 0 in the status node, and
    // SinkConnected as true or false both there and in the port's own node.
    EXPECT_EQ(board->setPortStates("video", "O3", {{"plug", true}}), "");
    EXPECT_EQ(board->getValue("/MEDIA/STATUS/VIDEO/O3", "Connected"), "1");
    EXPECT_EQ(board->getValue("/MEDIA/STATUS/VIDEO/O3", "SinkConnected"), "true");
    EXPECT_EQ(board->getValue("/MEDIA/VIDEO/O3", "SinkConnected"), "true");
    // The two states are independent: the signal is stored as present although the same call pulls
    // the plug.
    EXPECT_EQ(board->setPortStates("video", "O3", {{"plug", false}, {"signal", true}}), "");
    EXPECT_EQ(board->getValue("/MEDIA/VIDEO/O3", "SinkConnected"), "false");
    EXPECT_EQ(board->getValue("/MEDIA/STATUS/VIDEO/O3", "SignalPresent"), "1");
    // Nothing has been set on this audio port, so these are its starting values, untouched by the
    // video changes.
    EXPECT_EQ(board->getValue("/MEDIA/STATUS/AUDIO/O1", "Enable"), "false");
    EXPECT_EQ(board->getValue("/MEDIA/STATUS/AUDIO/O1", "Connected"), "0");
}

TEST_F(BoardEmulatorTest, ASilentBoardOnlyListens)
{
    auto board = start(sim::BoardEmulator::Kind::IB);
    sim::BoardEmulator::Faults faults;
    faults.silent = true;
    board->setFaults(faults);
    TcpTestPeer peer;
    ASSERT_TRUE(connect(peer));
    ASSERT_TRUE(peer.send("0001#GET /SYS/HEALTH.TemperatureState\r\n0002#OPEN /SYS\r\n"));
    // Waiting for the second command makes sure both lines are logged before the list is compared.
    // Commands are matched without the signature, while the received lines keep it.
    ASSERT_TRUE(board->waitForCommand("OPEN /SYS", kPatienceMs));
    EXPECT_EQ(
        board->getReceivedLines(),
        (std::vector<std::string>{"0001#GET /SYS/HEALTH.TemperatureState", "0002#OPEN /SYS"}));
    // Text sent by hand goes out in spite of the silence. That it is the first thing the peer
    // reads shows that neither command was answered.
    board->send("raw\r\n");
    EXPECT_EQ(peer.receiveUntil("\r\n", kPatienceMs), "raw\r\n");
}

TEST_F(BoardEmulatorTest, RefusesConnectionsWhileToldAndClosesThemOnRequest)
{
    auto board = start(sim::BoardEmulator::Kind::IB);
    sim::BoardEmulator::Faults faults;
    faults.refuseConnections = true;
    board->setFaults(faults);
    TcpTestPeer refused;
    // The listener goes on the serving thread: wait until connects fail.
    EXPECT_TRUE(waitUntil([&] {
        if (!connect(refused)) {
            return true;
        }
        refused.close();
        // Gives the board a brief chance to drop the closed connection. The result does not
        // matter, as the next round tries again.
        board->waitForConnectionCount(0, 10);
        return false;
    }));
    EXPECT_FALSE(refused.isConnected());
    board->setFaults(sim::BoardEmulator::Faults());
    TcpTestPeer peer;
    // The listener may not be back at once after the faults are cleared, so the connection is
    // retried.
    EXPECT_TRUE(waitUntil([&] { return connect(peer); }));
    ASSERT_TRUE(peer.isConnected());
    // The kernel can complete a connection before the board has accepted it. Without this wait the
    // close below might find no connection to end.
    ASSERT_TRUE(board->waitForConnectionCount(1, kPatienceMs));
    board->closeConnections();
    EXPECT_TRUE(peer.waitForEnd(nullptr, kPatienceMs));
    EXPECT_TRUE(board->waitForConnectionCount(0, kPatienceMs));
}

TEST_F(BoardEmulatorTest, AnAddressItCannotServeFailsTheStart)
{
    // Nothing has given this address to the test's namespace, so the board cannot listen on it.
    sim::BoardEmulator elsewhere(sim::BoardEmulator::Kind::IB, 1, "172.16.16.100", ns_.getPath());
    EXPECT_FALSE(elsewhere.start());
    // Here the address is fine but the namespace path does not exist; that too must come back as
    // false from start().
    sim::BoardEmulator nowhere(sim::BoardEmulator::Kind::IB, 1, "127.0.0.1", "/nonexistent");
    EXPECT_FALSE(nowhere.start());
}

}  // namespace

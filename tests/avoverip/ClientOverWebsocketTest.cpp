// The API client and the device manager as the daemon builds them, over a
// real websocket to the stand-in server: what goes over the wire.
#include "ClientHarness.h"
#include "ServerFixture.h"
#include "app/LogCapture.h"
#include "avoverip/Client.h"
#include "avoverip/DeviceManager.h"
#include "runtime/TimerService.h"
#include "support/WaitTimeout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using bxr::blueriver::DeviceId;
using Lines = std::vector<std::string>;

class ClientOverWebsocketTest : public ServerFixture
{
public:
    void connectionChanged(bool connected) { connections_.put(connected ? "true" : "false"); }
    void settingsChanged(const DeviceId& id, rapidjson::Value& device)
    {
        reports_.put(id.toString() + " " + bxr::jsonutils::jsonToString(device, false));
    }

protected:
    // The peer and the sample size set here come back word for word in the settings answer that
    // the first test compares.
    void SetUp() override
    {
        ServerFixture::SetUp();
        sim::AvOverIpServer::Device device;
        // toString() gives the plain form, 0a1b2c3d4e5f, which is how the id appears in commands
        // and frames.
        device.id = kDevice.toString();
        device.active = true;
        device.peer = "020000030101";
        device.sampleSize = 24;
        server_.setDevice(device);
    }
    void TearDown() override
    {
        // client_ is still null if build() was not reached or stopped early; then there are no
        // delegates to remove.
        if (client_) {
            client_->connectionDelegate.removeDelegate<ClientOverWebsocketTest,
                                                       &ClientOverWebsocketTest::connectionChanged>(
                this);
            devices_->settingsDelegate
                .removeDelegate<ClientOverWebsocketTest, &ClientOverWebsocketTest::settingsChanged>(
                    this);
        }
        // The manager was given the client's raw pointer, so it goes first. The timer service is
        // stopped only after the client is gone.
        devices_.reset();
        client_.reset();
        if (timersStarted_) {
            TimerService::getInstance()->stop();
        }
        ServerFixture::TearDown();
    }

    // As the application does: the client connects from the thread that
    // makes it, here one inside the namespace. The server refuses until the
    // test's handlers are in place (and for as long as `keepRefusing` asks).
    void build(bool keepRefusing = false)
    {
        ASSERT_TRUE(server_.setRefusing(true));
        inside([&] { client_ = std::make_unique<bxr::blueriver::Client>(url()); });
        devices_ = std::make_unique<bxr::blueriver::DeviceManager>(client_.get());
        client_->connectionDelegate
            .addDelegate<ClientOverWebsocketTest, &ClientOverWebsocketTest::connectionChanged>(
                this);
        devices_->settingsDelegate
            .addDelegate<ClientOverWebsocketTest, &ClientOverWebsocketTest::settingsChanged>(this);
        // A test that passes keepRefusing must call setRefusing(false) itself, or the client never
        // gets a connection.
        if (!keepRefusing) {
            ASSERT_TRUE(server_.setRefusing(false));
        }
    }
    // Goes over the wire as "get 0a1b2c3d4e5f settings". The tag tells the answers apart: "get"
    // gives "get ok {...}" or "get failed {...}".
    void getSettings(const std::string& tag)
    {
        devices_->getProperty(kDevice, "settings", answers_.callback(tag + " ok"),
                              answers_.callback(tag + " failed"));
    }

    // The daemon's timer service watches the command time-out; only the test
    // that needs it runs it.
    void startTimers()
    {
        ASSERT_EQ(TimerService::getInstance()->start(), 0);
        // Set only after a successful start, so TearDown() never stops a service that this test
        // did not start.
        timersStarted_ = true;
    }

    LogCapture capture_;
    bool timersStarted_ = false;
    std::unique_ptr<bxr::blueriver::Client> client_;
    std::unique_ptr<bxr::blueriver::DeviceManager> devices_;
    Mailbox connections_;
    Mailbox answers_;
    Mailbox reports_;
};

TEST_F(ClientOverWebsocketTest, ACommandMadeBeforeTheConnectionGoesOnlyAfterTheHandshake)
{
    // The server goes on refusing, so the command below is made while there is no connection and
    // has to wait in the client's queue.
    build(true);
    getSettings("get");
    ASSERT_TRUE(server_.setRefusing(false));
    ASSERT_TRUE(answers_.waitFor(1));
    // The whole list from the handshake on is compared, so a command sent before the handshake's
    // answer, or sent twice, fails the test.
    EXPECT_EQ(
        framesFrom(kHandshakeRx),
        (Lines{
            kHandshakeRx, kHandshakeTx, "avx rx get 0a1b2c3d4e5f settings",
            R"(avx tx {"status":"SUCCESS","result":{"devices":[{"device_id":"0a1b2c3d4e5f","identity":{"vendor_id":0,"product_id":0,"claimed":0,"is_receiver":false,"is_transmitter":false},"status":{"active":true,"point_to_point_peer":"020000030101"},"nodes":[{"type":"HDMI_DECODER","status":{"audio_details_extended":{"sample_size":24}}}]}]},"request_id":null,"error":null})"}));
    EXPECT_TRUE(startsWith(answers_.items()[0], R"(get ok {"devices":[{)")) << answers_.items()[0];
    // The connection is told after the queued command went out: its answer,
    // on a worker of its own, may come first.
    EXPECT_TRUE(connections_.waitFor(1));
    // One single "true": attempts that the server refused must not show up as connection changes.
    EXPECT_EQ(connections_.items(), Lines{"true"});
}

TEST_F(ClientOverWebsocketTest, ARefusedHandshakeClosesWithGoingAwayAndTheNextConnectionAsksAgain)
{
    // Set before build(), so that it meets the very first handshake. It is good for one answer,
    // and the second handshake is agreed.
    server_.setFault(sim::AvOverIpServer::Fault::HandshakeError, 1);
    build();
    getSettings("get");
    ASSERT_TRUE(answers_.waitFor(1));
    // The queued command appears only after the second handshake: a refusal neither sends it nor
    // uses it up. The last entry is the settings answer, taken from the frames themselves, so here
    // only its place and the total of seven frames are checked.
    EXPECT_EQ(
        framesFrom(kHandshakeRx),
        (Lines{
            kHandshakeRx,
            R"(avx tx {"status":"ERROR","result":null,"request_id":null,"error":{"message":"API version refused"}})",
            "avx close 1001", kHandshakeRx, kHandshakeTx, "avx rx get 0a1b2c3d4e5f settings",
            frames().back()}));
    EXPECT_EQ(capture_.count("require blueriver_api got error: API version refused"), 1);
}

TEST_F(ClientOverWebsocketTest,
       ALostConnectionFailsTheCommandInFlightAndTheQueueFollowsTheNextHandshake)
{
    build();
    // The handshake has to be over before the fault is set, or the silence would hit the handshake
    // instead of the command.
    ASSERT_TRUE(connections_.waitForItem("true"));
    server_.setFault(sim::AvOverIpServer::Fault::Silence, 1);
    getSettings("unanswered");
    // Once the server has the command it is surely in flight. Dropping the connection earlier
    // could catch it still queued, and a queued command is kept, not failed.
    ASSERT_TRUE(waitForFrame("avx rx get 0a1b2c3d4e5f settings"));
    // Refusing before the drop keeps the client from reconnecting before "queued" has been made.
    ASSERT_TRUE(server_.setRefusing(true));
    server_.dropConnections();
    ASSERT_TRUE(answers_.waitFor(1));
    // This error value is made by the client itself, as the server never answered.
    EXPECT_EQ(answers_.items(),
              Lines{R"(unanswered failed {"error":"Disconnected from websocket!"})"});
    ASSERT_TRUE(connections_.waitFor(2));
    EXPECT_EQ(connections_.items(), (Lines{"true", "false"}));

    getSettings("queued");
    ASSERT_TRUE(server_.setRefusing(false));
    ASSERT_TRUE(answers_.waitFor(2));
    EXPECT_TRUE(startsWith(answers_.items()[1], "queued ok ")) << answers_.items()[1];
    // Just one "get" follows the new handshake: "unanswered" was failed and is not sent again,
    // "queued" is.
    EXPECT_EQ(framesFrom("avx close 1012"),
              (Lines{"avx close 1012", kHandshakeRx, kHandshakeTx,
                     "avx rx get 0a1b2c3d4e5f settings", frames().back()}));
}

TEST_F(ClientOverWebsocketTest, AnswersTheClientCannotReadEndTheirCommandAndTheConnection)
{
    startTimers();
    build();
    ASSERT_TRUE(connections_.waitForItem("true"));
    // Shortened only after the first handshake is agreed, so that only the command below can run
    // into it.
    client_->setCommandTimeout(std::chrono::milliseconds(300));

    // Not JSON: dropped, so the command waits for its time-out. The server
    // takes the next connection only once the time-out is long again: a
    // handshake or command that is answered must never race it.
    server_.setFault(sim::AvOverIpServer::Fault::NonJson, 1);
    // Refusing holds off new connections only; the open one still carries the command and its
    // garbled answer.
    ASSERT_TRUE(server_.setRefusing(true));
    getSettings("garbled");
    ASSERT_TRUE(answers_.waitFor(1));
    EXPECT_EQ(answers_.items(), Lines{R"(garbled failed {"error":"Command timed out"})"});
    EXPECT_EQ(capture_.count("Failed to parse the response!"), 1);
    client_->setCommandTimeout(kWaitTimeout);
    ASSERT_TRUE(server_.setRefusing(false));
    // The third report is the new agreement: the time-out ended the first connection ("false") and
    // the client came back ("true").
    ASSERT_TRUE(connections_.waitFor(3));

    // A status the client does not know closes the connection at once.
    server_.setFault(sim::AvOverIpServer::Fault::UnknownStatus, 1);
    getSettings("pending");
    ASSERT_TRUE(answers_.waitFor(2));
    // The command fails because its connection ends, so it gets the disconnection's error and not
    // the odd status.
    EXPECT_EQ(answers_.items()[1], R"(pending failed {"error":"Disconnected from websocket!"})");
    EXPECT_EQ(capture_.count("Unknown response status: PENDING"), 1);

    // Each time the next connection agrees the version afresh.
    ASSERT_TRUE(connections_.waitFor(5));
    EXPECT_EQ(connections_.items(), (Lines{"true", "false", "true", "false", "true"}));
    // One close for the time-out and one for the unknown status. With the first connection that
    // makes three agreed handshakes.
    EXPECT_EQ(countFrames("avx close 1001"), 2u);
    EXPECT_EQ(countFrames(kHandshakeTx), 3u);
    getSettings("after");
    ASSERT_TRUE(answers_.waitFor(3));
    EXPECT_TRUE(startsWith(answers_.items()[2], "after ok ")) << answers_.items()[2];
}

TEST_F(ClientOverWebsocketTest, AProcessingCommandCompletesThroughItsRequest)
{
    build();
    ASSERT_TRUE(connections_.waitForItem("true"));
    // The fault is used up by "slow", so the set that follows is answered normally.
    server_.setFault(sim::AvOverIpServer::Fault::Processing, 1);
    getSettings("slow");
    devices_->setProperty(kDevice, "streams[HDMI:0].configuration.remove_audio", "false",
                          answers_.callback("set ok"), answers_.callback("set failed"));
    ASSERT_TRUE(answers_.waitFor(1));
    // The later command is answered first: a command the server is still processing does not hold
    // up the queue. A null result is posted as "null".
    EXPECT_EQ(answers_.items(), Lines{"set ok null"});
    std::string stored;
    ASSERT_TRUE(server_.findProperty("0a1b2c3d4e5f", "streams[HDMI:0].configuration.remove_audio",
                                     &stored));
    EXPECT_EQ(stored, "false");

    // Finishing the request makes the server announce it. The client then sends "request 1", and
    // the answer to that completes "slow".
    EXPECT_EQ(server_.completeRequests(), 1);
    ASSERT_TRUE(answers_.waitFor(2));
    EXPECT_TRUE(startsWith(answers_.items()[1], R"(slow ok {"devices":[{)")) << answers_.items()[1];
    // Index 0 is the "get" itself and index 1 the server's answer to it, whose request_id 1
    // returns in "request 1".
    EXPECT_EQ(framesFrom("avx rx get 0a1b2c3d4e5f settings")[1],
              R"(avx tx {"status":"PROCESSING","result":null,"request_id":1,"error":null})");
    EXPECT_EQ(countFrames("avx rx request 1"), 1u);
}

TEST_F(ClientOverWebsocketTest, ASettingsEventIsFetchedAndReportedPerDevice)
{
    build();
    ASSERT_TRUE(connections_.waitForItem("true"));
    ASSERT_TRUE(waitForConnections(1));
    ASSERT_TRUE(server_.pushEvent(sim::AvOverIpServer::Event::SettingsChanged, "0a1b2c3d4e5f"));
    // Nobody asked for these settings: the event alone makes the client side send "request 1", and
    // the manager reports the fetched device under its id.
    ASSERT_TRUE(reports_.waitFor(1));
    EXPECT_TRUE(startsWith(reports_.items()[0], R"(0a1b2c3d4e5f {"device_id":"0a)"))
        << reports_.items()[0];
    EXPECT_EQ(countFrames("avx rx request 1"), 1u);
    // This id is only the device's peer and was never given to setDevice(), so there is nothing to
    // push.
    EXPECT_FALSE(server_.pushEvent(sim::AvOverIpServer::Event::SettingsChanged, "020000030101"));
}

}  // namespace

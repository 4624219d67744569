// The API client's command flow, with the test in the websocket's place.
#include "ClientHarness.h"
#include "app/LogCapture.h"
#include "support/WaitTimeout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Compared as a whole with what the client sends, so a change of the version in the client needs
// the same change here.
constexpr const char* kHandshake = "require blueriver_api 3.1.0.0";
constexpr const char* kGet = "get 0a1b2c3d4e5f settings";

// Both arguments are pasted in as raw JSON, so a string must bring its own quotes. With the
// default null the message answers the command in flight; with "42" it answers "request 42".
std::string success(const std::string& result, const std::string& requestId = "null")
{
    return R"({"status":"SUCCESS","result":)" + result + R"(,"request_id":)" + requestId +
           R"(,"error":null})";
}

// Moves the command in flight to waiting under this id, until requestComplete() with the same id
// arrives.
std::string processing(int requestId)
{
    return R"({"status":"PROCESSING","result":null,"request_id":)" + std::to_string(requestId) +
           R"(,"error":null})";
}

// Only an event, not a whole message: it has to be wrapped by notification() before it is
// received.
std::string requestComplete(int requestId)
{
    return R"({"event_type":"REQUEST_COMPLETE","request_id":)" + std::to_string(requestId) + "}";
}

// The log capture is declared before the harness, so it is there before the client is built and
// outlives it.
class ClientTest : public ::testing::Test
{
protected:
    // Keeps the four callback workers busy until release(): answers given
    // meanwhile wait in the pool, as they may on a loaded system.
    void occupyCallbackWorkers()
    {
        // A promise hands out its future only once, so a test can call this helper once. The
        // future is shared because several workers wait on it.
        gate_ = released_.get_future().share();
        for (int i = 0; i < bxr::blueriver::Client::kCallbackWorkers; ++i) {
            // Counted before the send, so that the wait below is for this very command. Each one
            // is answered before the next is made, as only one command is in flight at a time.
            const size_t sent = harness_.channel.sent().size();
            harness_.client->sendCommand(
                "hold " + std::to_string(i),
                [this](rapidjson::Value&) {
                    busy_.put("busy");
                    gate_.wait();
                },
                [](rapidjson::Value&) {});
            ASSERT_TRUE(harness_.channel.waitForSent(sent + 1));
            harness_.receive(ClientHarness::kOk);
        }
        // Until every worker is known to sit in its callback, a free one could still run an answer
        // the test wants delayed.
        ASSERT_TRUE(busy_.waitFor(bxr::blueriver::Client::kCallbackWorkers));
    }
    void release() { released_.set_value(); }

    LogCapture log_;
    ClientHarness harness_;

private:
    std::promise<void> released_;
    std::shared_future<void> gate_;
    Mailbox busy_;
};

TEST_F(ClientTest, CommandsWaitForTheHandshakeAndThenGoOneAtATimeInOrder)
{
    harness_.send(kGet, "first");
    harness_.send("get 0a1b2c3d4e5f identity", "second");
    // There is no connection yet, so both commands stay in the queue.
    EXPECT_TRUE(harness_.channel.sent().empty());

    harness_.client->onConnect();
    ASSERT_TRUE(harness_.channel.waitForSent(1));
    EXPECT_EQ(harness_.channel.sent(), Texts{kHandshake});

    harness_.receive(ClientHarness::kOk);
    ASSERT_TRUE(harness_.connections.waitFor(1));
    EXPECT_EQ(harness_.connections.items(), Texts{"true"});
    ASSERT_TRUE(harness_.channel.waitForSent(2));
    // The second command is held back although the connection is ready, because the first has not
    // been answered.
    EXPECT_EQ(harness_.channel.sent(), (Texts{kHandshake, kGet}));

    // An answer without a request id ends the command in flight, and that lets the next one out.
    harness_.receive(success(R"({"devices":[]})"));
    ASSERT_TRUE(harness_.answers.waitFor(1));
    EXPECT_EQ(harness_.answers.items(), Texts{R"(first ok {"devices":[]})"});
    ASSERT_TRUE(harness_.channel.waitForSent(3));
    EXPECT_EQ(harness_.channel.sent().back(), "get 0a1b2c3d4e5f identity");
}

TEST_F(ClientTest, ARefusedHandshakeSendsNothingElseClosesAndIsRepeatedOnTheNextConnection)
{
    harness_.send(kGet, "get");
    harness_.client->onConnect();
    harness_.receive(
        R"({"status":"ERROR","result":null,"request_id":null,"error":{"message":"too old"}})");
    ASSERT_TRUE(harness_.channel.waitForDisconnects(1));
    EXPECT_EQ(log_.count("require blueriver_api got error: too old"), 1);
    // The queued "get" stays put: only an agreed handshake opens the queue.
    EXPECT_EQ(harness_.channel.sent(), Texts{kHandshake});

    // The recording channel merely counts disconnect() calls, so the test has to report the end of
    // the connection itself.
    harness_.client->onDisconnect();
    harness_.client->onConnect();
    ASSERT_TRUE(harness_.channel.waitForSent(2));
    EXPECT_EQ(harness_.channel.sent(), (Texts{kHandshake, kHandshake}));
    harness_.receive(ClientHarness::kOk);
    ASSERT_TRUE(harness_.channel.waitForSent(3));
    EXPECT_EQ(harness_.channel.sent().back(), kGet);
    EXPECT_EQ(harness_.channel.disconnects(), 1);
    // The command has been sent but not answered, and the refused handshake did not fail it.
    EXPECT_TRUE(harness_.answers.items().empty());
}

TEST_F(ClientTest, AHandshakeAnswerIsJudgedOnlyForTheConnectionItWasSentOn)
{
    harness_.connectAndAgree();
    occupyCallbackWorkers();

    // Refused on a connection that has ended by the time the answer runs:
    // the newer connection stays open.
    harness_.client->onDisconnect();
    // The second connection. The refusal that follows finds all workers busy, so it is judged only
    // after release(), when this connection is long over.
    harness_.client->onConnect();
    harness_.receive(R"({"status":"ERROR","result":null,"request_id":null,"error":{"code":7}})");
    harness_.client->onDisconnect();
    harness_.client->onConnect();
    // Agreed on a connection that has ended: the newer one is not ready.
    harness_.receive(ClientHarness::kOk);
    harness_.client->onDisconnect();
    // The fourth connection, whose handshake stays unanswered until the end of the test.
    harness_.client->onConnect();
    // Must stay queued: the agreement still waiting in the pool belongs to the third connection,
    // not to this one.
    harness_.send(kGet, "get");
    release();

    // The refusal without a "message" is logged as the whole value.
    EXPECT_EQ(log_.count(R"(require blueriver_api got error: {"code":7})", 500), 1);
    // Acting on the late refusal would have closed the fourth connection, which has nothing to do
    // with it.
    EXPECT_EQ(harness_.channel.disconnects(), 0);
    EXPECT_EQ(harness_.channel.sent().back(), kHandshake);
    // Only the first connection was reported agreed; every end was reported.
    ASSERT_TRUE(harness_.connections.waitFor(4));
    // "true" is from the first connection; the three "false" are the ends of the first, second and
    // third. The third's agreement came too late to be reported.
    EXPECT_EQ(harness_.connections.items(), (Texts{"true", "false", "false", "false"}));

    const size_t sent = harness_.channel.sent().size();
    // This answers the fourth connection's own handshake, and only now the queued command goes
    // out.
    harness_.receive(ClientHarness::kOk);
    ASSERT_TRUE(harness_.channel.waitForSent(sent + 1));
    EXPECT_EQ(harness_.channel.sent().back(), kGet);
}

TEST_F(ClientTest, ProcessingLetsTheNextCommandGoAndItsRequestFetchesTheResult)
{
    harness_.connectAndAgree();
    harness_.send(kGet, "slow");
    harness_.send("get 0a1b2c3d4e5f identity", "next");
    // Two texts so far, the handshake and "slow"; "next" waits behind it.
    ASSERT_TRUE(harness_.channel.waitForSent(2));

    // PROCESSING takes "slow" out of the way, so "next" is sent although "slow" has no result yet.
    harness_.receive(processing(42));
    ASSERT_TRUE(harness_.channel.waitForSent(3));
    EXPECT_EQ(harness_.channel.sent().back(), "get 0a1b2c3d4e5f identity");

    // The request goes out at once, even though "next" is still unanswered: it does not queue
    // behind commands.
    harness_.receive(notification(requestComplete(42)));
    ASSERT_TRUE(harness_.channel.waitForSent(4));
    EXPECT_EQ(harness_.channel.sent().back(), "request 42");

    // The request's answer is the waiting command's alone, although the
    // next command is in flight.
    harness_.receive(success(R"({"devices":[1]})", "42"));
    // Answers run on several workers, so without this wait the two could reach the mailbox in
    // either order and the list below would not be certain.
    ASSERT_TRUE(harness_.answers.waitFor(1));
    harness_.receive(success(R"({"identity":{}})"));
    ASSERT_TRUE(harness_.answers.waitFor(2));
    EXPECT_EQ(harness_.answers.items(),
              (Texts{R"(slow ok {"devices":[1]})", R"(next ok {"identity":{}})"}));
    // A completion that a command was waiting for is used up by the client and not passed on.
    EXPECT_TRUE(harness_.events.items().empty());
}

TEST_F(ClientTest, EventsOtherThanACompletionGoToTheEventDelegateInOrder)
{
    harness_.connectAndAgree();
    // No command waits for request 7, so its completion is treated like any other event. The id 3
    // on SETTINGS_CHANGED is passed along too; the client asks for neither.
    harness_.receive(notification(requestComplete(7) + R"(,{"event_type":"DEVICE_DISCONNECTED"},)" +
                                  R"({"event_type":"SETTINGS_CHANGED","request_id":3})"));
    ASSERT_TRUE(harness_.events.waitFor(3));
    EXPECT_EQ(harness_.events.items(),
              (Texts{requestComplete(7), R"({"event_type":"DEVICE_DISCONNECTED"})",
                     R"({"event_type":"SETTINGS_CHANGED","request_id":3})"}));
    EXPECT_EQ(harness_.channel.sent().size(), 1u);  // the handshake only
}

TEST_F(ClientTest, ALostConnectionFailsWhatIsInFlightAndKeepsTheQueueForTheNextHandshake)
{
    harness_.connectAndAgree();
    harness_.send(kGet, "waiting");
    ASSERT_TRUE(harness_.channel.waitForSent(2));
    harness_.receive(processing(5));
    harness_.send("get 0a1b2c3d4e5f identity", "outstanding");
    harness_.send("set 0a1b2c3d4e5f property a b", "queued");
    // Each command is now in a different state: "waiting" is being processed under id 5,
    // "outstanding" is sent but unanswered, and "queued" is not sent. The three texts are the
    // handshake and the two "get" commands.
    ASSERT_TRUE(harness_.channel.waitForSent(3));

    harness_.client->onDisconnect();
    ASSERT_TRUE(harness_.answers.waitFor(2));
    const Texts answers = harness_.answers.items();
    // The two failures may arrive in either order, so they are counted instead of compared as a
    // list.
    EXPECT_EQ(std::count(answers.begin(), answers.end(),
                         R"(waiting failed {"error":"Disconnected from websocket!"})"),
              1);
    EXPECT_EQ(std::count(answers.begin(), answers.end(),
                         R"(outstanding failed {"error":"Disconnected from websocket!"})"),
              1);
    EXPECT_EQ(harness_.connections.items(), (Texts{"true", "false"}));

    harness_.connectAndAgree();
    // Three texts from before, the new handshake and the queued command make five; the two failed
    // commands are not repeated.
    ASSERT_TRUE(harness_.channel.waitForSent(5));
    EXPECT_EQ(harness_.channel.sent()[3], kHandshake);
    EXPECT_EQ(harness_.channel.sent()[4], "set 0a1b2c3d4e5f property a b");
}

TEST_F(ClientTest, FailedSendsFailTheirCommandWithALocalValue)
{
    harness_.connectAndAgree();
    // The channel answers this text with an error and does not record it, so it is missing from
    // sent() below.
    harness_.channel.failOn(kGet);
    harness_.send(kGet, "refused");
    harness_.send("get 0a1b2c3d4e5f identity", "next");
    ASSERT_TRUE(harness_.answers.waitFor(1));
    EXPECT_EQ(harness_.answers.items(), Texts{R"(refused failed {"error":"Send failed"})"});
    // The handshake and "next": a failed send frees the queue without an answer from the server.
    ASSERT_TRUE(harness_.channel.waitForSent(2));
    EXPECT_EQ(harness_.channel.sent().back(), "get 0a1b2c3d4e5f identity");
    EXPECT_EQ(log_.count("BlueriverClient send failed: "), 1);

    harness_.receive(processing(9));
    // The channel keeps one failing text, so this replaces the earlier one. "next" is waiting
    // under id 9, and the request for its result cannot be sent.
    harness_.channel.failOn("request 9");
    harness_.receive(notification(requestComplete(9)));
    ASSERT_TRUE(harness_.answers.waitFor(2));
    EXPECT_EQ(harness_.answers.items().back(), R"(next failed {"error":"Could not send request"})");
    // The completion counts as handled even though its request failed, so it is not passed on as
    // an event.
    EXPECT_TRUE(harness_.events.items().empty());
}

TEST_F(ClientTest, AnErrorAnswerFailsTheCommandWithTheServersError)
{
    harness_.connectAndAgree();
    harness_.send(kGet, "get");
    ASSERT_TRUE(harness_.channel.waitForSent(2));
    // The status decides: the result that comes with the error is only logged, and the callback
    // gets the error object unchanged.
    harness_.receive(
        R"({"status":"ERROR","result":{"x":1},"request_id":null,"error":{"message":"no such device"}})");
    ASSERT_TRUE(harness_.answers.waitFor(1));
    EXPECT_EQ(harness_.answers.items(), Texts{R"(get failed {"message":"no such device"})"});
    EXPECT_EQ(log_.count("Error message received: no such device"), 1);
    EXPECT_EQ(log_.count("Received ERROR with result not null"), 1);
}

TEST_F(ClientTest, PartialErrorsOfASuccessAreLoggedAndTheCommandStillSucceeds)
{
    harness_.connectAndAgree();
    harness_.send(kGet, "get");
    ASSERT_TRUE(harness_.channel.waitForSent(2));
    // Two oddities in one message: a list of errors inside the result and an "error" beside it.
    // Both end up in the log only, and the callback still gets the result.
    harness_.receive(
        R"({"status":"SUCCESS","result":{"devices":[],"error":[{"reason":"Device not found","device_id":"0a1b2c3d4e5f"}]},"request_id":null,"error":"odd"})");
    ASSERT_TRUE(harness_.answers.waitFor(1));
    EXPECT_TRUE(startsWith(harness_.answers.items()[0], "get ok ")) << harness_.answers.items()[0];
    EXPECT_EQ(log_.count("Received SUCCESS with error inside, reason: Device not found, device_id: "
                         "0a1b2c3d4e5f"),
              1);
    EXPECT_EQ(log_.count("Received SUCCESS with error not null"), 1);
}

TEST_F(ClientTest, ACommandWithoutAnAnswerTimesOutAndTheConnectionStartsAfresh)
{
    // Only the unanswered command has the short time-out: the handshakes,
    // answered by the test, never race it.
    harness_.connectAndAgree();
    harness_.client->setCommandTimeout(std::chrono::milliseconds(100));
    harness_.send(kGet, "silent");
    harness_.send("get 0a1b2c3d4e5f identity", "next");
    // Both the failure and the disconnect are expected. On a connection left open, a late answer,
    // which carries no id, would be taken for the next command's.
    ASSERT_TRUE(harness_.answers.waitFor(1));
    EXPECT_EQ(harness_.answers.items(), Texts{R"(silent failed {"error":"Command timed out"})"});
    ASSERT_TRUE(harness_.channel.waitForDisconnects(1));
    EXPECT_EQ(log_.count("BlueriverClient command timed out: get 0a1b2c3d4e5f settings"), 1);

    // Must be long again before the next handshake, which is timed like a command.
    harness_.client->setCommandTimeout(kWaitTimeout);
    harness_.client->onDisconnect();
    harness_.connectAndAgree();
    // Handshake, "silent", handshake, "next": the queued command survives the time-out and the one
    // that timed out is not repeated.
    ASSERT_TRUE(harness_.channel.waitForSent(4));
    EXPECT_EQ(harness_.channel.sent().back(), "get 0a1b2c3d4e5f identity");
}

TEST_F(ClientTest, MalformedMessagesAreLoggedAndDropped)
{
    // A message and a part of the log line it must cause.
    struct Case
    {
        std::string message;
        const char* logged;
    };
    // From text that is no JSON, through wrong types of status, events and request_id, to nesting.
    // The last message opens 100000 arrays and closes one, yet the depth is what must be logged,
    // so it has to be noticed before the missing ends are.
    const Case cases[] = {
        {"not json", "Failed to parse the response!"},
        {"", "Failed to parse the response!"},
        {"[1,2]", "Dropped a malformed message: not an object"},
        {"{}", "Dropped a malformed message: no status text"},
        {R"({"status":5})", "Dropped a malformed message: no status text"},
        {R"({"status":"PROCESSING","request_id":"42"})", "PROCESSING without an integer"},
        {R"({"status":"PROCESSING"})", "PROCESSING without an integer"},
        {R"({"status":"NOTIFICATION","result":5})", "NOTIFICATION without an events array"},
        {R"({"status":"NOTIFICATION","result":{"events":{}}})",
         "NOTIFICATION without an events array"},
        {R"({"status":"NOTIFICATION","result":{"events":[5,"x"]}})",
         "an event that is not an object"},
        {R"({"status":"SUCCESS","result":1,"request_id":"x"})", "SUCCESS with a request_id"},
        {R"({"status":"ERROR","error":{},"request_id":1.5})", "ERROR with a request_id"},
        {R"({"status":"SUCCESS","result":{"error":[5,{"reason":1}]},"request_id":[]})",
         "SUCCESS with a request_id"},
        {R"({"status":"SUCCESS","result":)" + std::string(100000, '[') + "]}",
         "Dropped a malformed message: nested too deep"},
    };
    harness_.connectAndAgree();
    harness_.send(kGet, "get");
    // A command is kept in flight on purpose: a bad message wrongly taken for its answer would
    // show up in the mailbox.
    ASSERT_TRUE(harness_.channel.waitForSent(2));
    for (const Case& item : cases) {
        // Several cases share a log text, so the count has to grow with each message instead of
        // reaching a fixed number.
        const int before = log_.count(item.logged, 0);
        harness_.receive(item.message);
        EXPECT_GT(log_.count(item.logged, 0), before) << item.message.substr(0, 80);
    }
    // Had a bad PROCESSING taken the command out of flight, the next one would have found none and
    // logged this.
    EXPECT_EQ(log_.count("Received PROCESSING with no pending command"), 0);
    // The command in flight is still waiting for its own answer.
    EXPECT_TRUE(harness_.answers.items().empty());
    EXPECT_TRUE(harness_.events.items().empty());
    // The result need not be an object; a bare number reaches the callback as it is.
    harness_.receive(success("7"));
    ASSERT_TRUE(harness_.answers.waitFor(1));
    EXPECT_EQ(harness_.answers.items(), Texts{"get ok 7"});
    EXPECT_EQ(harness_.channel.disconnects(), 0);
}

TEST_F(ClientTest, AnswersWithNothingToAnswerAreLogged)
{
    harness_.connectAndAgree();
    // The handshake has been answered and no command was made, so nothing is in flight for either
    // message.
    harness_.receive(processing(3));
    harness_.receive(success("null"));
    EXPECT_EQ(log_.count("Received PROCESSING with no pending command"), 1);
    EXPECT_EQ(log_.count("Received SUCCESS with no pending command"), 1);
    // A stray answer is only logged; unlike an unknown status, it does not cost the connection.
    EXPECT_EQ(harness_.channel.disconnects(), 0);
}

TEST_F(ClientTest, AnUnknownStatusClosesTheConnection)
{
    harness_.connectAndAgree();
    // No command is pending here: the status alone is enough to close.
    harness_.receive(R"({"status":"PENDING"})");
    ASSERT_TRUE(harness_.channel.waitForDisconnects(1));
    EXPECT_EQ(log_.count("Unknown response status: PENDING"), 1);
}

}  // namespace

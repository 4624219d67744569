// An AVX port's six commands: which chip each goes to, and what stops it
// before anything is sent.
#include "avoverip/AvxPort.h"
#include "avoverip/AvxPortError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bxr::blueriver::AvxPort;
using bxr::blueriver::AvxPortError;
using bxr::blueriver::DeviceId;
using Callback = AvxPort::Callback;

// Stands in for the device manager: records each command it is handed. The
// callbacks come by value, as the delegates hand them.
// NOLINTBEGIN(performance-unnecessary-value-param)
class Recorder
{
public:
    // The callbacks are dropped uncalled here and in the two methods below, so an answer counted
    // in a test could only come from the port itself.
    void set(const DeviceId& id, const std::string& name, const std::string& value, Callback,
             Callback)
    {
        sent.push_back("set " + id.toString() + " " + name + " " + value);
    }
    void get(const DeviceId& id, const std::string& name, Callback, Callback)
    {
        sent.push_back("get " + id.toString() + " " + name);
    }
    void custom(const DeviceId& id, const std::string& command, Callback, Callback)
    {
        sent.push_back("custom " + id.toString() + " " + command);
    }
    // All three kinds of command go into this one list, so it also shows the order in which they
    // were sent.
    std::vector<std::string> sent;
};
// NOLINTEND(performance-unnecessary-value-param)

AvxPort makePort(Recorder& recorder)
{
    // The delegates are given the recorder's address, so the recorder must outlive the port that
    // is returned.
    return AvxPort(DeviceId("020000030001"),
                   AvxPort::SetPropertyDelegate::create<Recorder, &Recorder::set>(&recorder),
                   AvxPort::GetPropertyDelegate::create<Recorder, &Recorder::get>(&recorder),
                   AvxPort::CustomCommandDelegate::create<Recorder, &Recorder::custom>(&recorder));
}

TEST(AvxPortErrorTest, MessagesNameTheReasonAndTheCategory)
{
    EXPECT_STREQ(make_error_code(AvxPortError::Ok).category().name(),
                 "bxr-blueriver-avxport-error");
    EXPECT_EQ(make_error_code(AvxPortError::Ok).message(), "Ok");
    EXPECT_EQ(make_error_code(AvxPortError::NotConnected).message(), "NotConnected");
    EXPECT_EQ(make_error_code(AvxPortError::RemoteNotConnected).message(), "RemoteNotConnected");
    EXPECT_EQ(make_error_code(AvxPortError::RemoteIdNotValid).message(), "RemoteIdNotValid");
    // 7 matches no enumerator. The message then falls back to the category name, a colon and the
    // number, so an unknown code can still be told apart.
    EXPECT_EQ(make_error_code(static_cast<AvxPortError>(7)).message(),
              "bxr-blueriver-avxport-error:7");
}

TEST(AvxPortTest, EachCommandGoesToItsChipOnlyWhenItsConditionsHold)
{
    // Each row gives the port's state and the result due from its three local and its three remote
    // commands. In the first row the peer is valid and present, yet the remote commands fail with
    // NotConnected as well: the port's own connection is tested before anything about the peer.
    const struct
    {
        bool connected;
        const char* peer;
        bool remoteConnected;
        AvxPortError local;
        AvxPortError remote;
    } cases[] = {
        {false, "020000030101", true, AvxPortError::NotConnected, AvxPortError::NotConnected},
        // The peer's id is tested before its presence.
        {true, "000000000000", true, AvxPortError::Ok, AvxPortError::RemoteIdNotValid},
        {true, "020000030101", false, AvxPortError::Ok, AvxPortError::RemoteNotConnected},
        {true, "020000030101", true, AvxPortError::Ok, AvxPortError::Ok},
    };
    for (const auto& c : cases) {
        // Made anew for each row, so that sent holds that row's commands only, and declared before
        // the port that points to it.
        Recorder recorder;
        AvxPort port = makePort(recorder);
        // The state is set by hand on the port's own values, so no server or manager is needed to
        // reach each combination.
        port.connected.set(c.connected);
        port.remoteDeviceId.set(DeviceId(c.peer));
        port.remoteConnected.set(c.remoteConnected);
        int answered = 0;
        auto answer = [&](rapidjson::Value&) { ++answered; };
        const std::string label = std::string(c.peer) + (c.connected ? " connected" : "") +
                                  (c.remoteConnected ? " peer connected" : "");
        EXPECT_EQ(port.setProperty("a.b", "1", answer, answer), c.local) << label;
        EXPECT_EQ(port.getProperty("a.b", answer, answer), c.local) << label;
        // The port passes %s on untouched, as the expected "custom 020000030001 x %s" shows;
        // filling in the id is left to whoever receives the command.
        EXPECT_EQ(port.sendCustomCommand("x %s", answer, answer), c.local) << label;
        EXPECT_EQ(port.setRemoteProperty("a.b", "2", answer, answer), c.remote) << label;
        EXPECT_EQ(port.getRemoteProperty("a.b", answer, answer), c.remote) << label;
        EXPECT_EQ(port.sendCustomRemoteCommand("y %s", answer, answer), c.remote) << label;

        // Built in the order of the calls above, local before remote. The first row expects no
        // entries, the second and third the three local ones, and the last all six.
        std::vector<std::string> expected;
        if (c.local == AvxPortError::Ok) {
            expected = {"set 020000030001 a.b 1", "get 020000030001 a.b",
                        "custom 020000030001 x %s"};
        }
        if (c.remote == AvxPortError::Ok) {
            expected.insert(expected.end(), {"set 020000030101 a.b 2", "get 020000030101 a.b",
                                             "custom 020000030101 y %s"});
        }
        EXPECT_EQ(recorder.sent, expected) << label;
        // A refusal is told by the return value alone. Calling the failure callback as well would
        // report the same command twice.
        EXPECT_EQ(answered, 0);
    }
}

}  // namespace

// The device manager's commands and events, over the client on a recording
// channel.
#include "ClientHarness.h"
#include "app/LogCapture.h"
#include "avoverip/DeviceManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bxr::blueriver::DeviceId;
using Texts = std::vector<std::string>;

// Each test lets the manager talk to the recording channel, reads what was sent, feeds in the
// answer as text and compares the reports. All three delegates write to one mailbox, so the order
// of their reports can be checked too.
class DeviceManagerTest : public ::testing::Test
{
public:
    DeviceManagerTest() : devices_(harness_.client.get())
    {
        // The delegates are added before the handshake, so they are in place for whatever arrives
        // from then on.
        devices_.connectionDelegate.addDelegate<DeviceManagerTest, &DeviceManagerTest::connected>(
            this);
        devices_.settingsDelegate.addDelegate<DeviceManagerTest, &DeviceManagerTest::settings>(
            this);
        devices_.deviceInfoDelegate.addDelegate<DeviceManagerTest, &DeviceManagerTest::info>(this);
        harness_.connectAndAgree();
    }
    ~DeviceManagerTest() override
    {
        // The delegates point at this object, so they are removed while its members still exist.
        // reports_ is declared after devices_ and is destroyed before it; an event in between
        // would write to a mailbox that is gone.
        devices_.connectionDelegate
            .removeDelegate<DeviceManagerTest, &DeviceManagerTest::connected>(this);
        devices_.settingsDelegate.removeDelegate<DeviceManagerTest, &DeviceManagerTest::settings>(
            this);
        devices_.deviceInfoDelegate.removeDelegate<DeviceManagerTest, &DeviceManagerTest::info>(
            this);
    }

    void connected(const DeviceId& id, bool present)
    {
        reports_.put("connection " + id.toString() + (present ? " true" : " false"));
    }
    void settings(const DeviceId& id, rapidjson::Value& device)
    {
        reports_.put("settings " + id.toString() + " " +
                     bxr::jsonutils::jsonToString(device, false));
    }
    void info(const DeviceId& id, rapidjson::Value& device)
    {
        reports_.put("info " + id.toString() + " " + bxr::jsonutils::jsonToString(device, false));
    }

protected:
    // The last text sent, once there are `count` after the handshake.
    std::string sentCommand(size_t count)
    {
        // The handshake is itself one sent text, hence the extra one: sentCommand(1) waits for two
        // texts and returns the second. As back() takes the newest, a command that went out too
        // early shows up here.
        EXPECT_TRUE(harness_.channel.waitForSent(count + 1));
        return harness_.channel.sent().back();
    }
    void answer(const std::string& result, int requestId)
    {
        harness_.receive(R"({"status":"SUCCESS","result":)" + result + R"(,"request_id":)" +
                         std::to_string(requestId) + R"(,"error":null})");
    }

    LogCapture log_;
    ClientHarness harness_;
    // Built from the harness's client, so harness_ must stay above it; destruction in reverse
    // order ends the manager before the client.
    bxr::blueriver::DeviceManager devices_;
    Mailbox reports_;
    Mailbox answers_;
};

TEST_F(DeviceManagerTest, CommandsNameTheDeviceByItsId)
{
    devices_.getProperty(kDevice, "settings", answers_.callback("ok"), answers_.callback("failed"));
    EXPECT_EQ(sentCommand(1), "get 0a1b2c3d4e5f settings");
    harness_.receive(ClientHarness::kOk);
    ASSERT_TRUE(answers_.waitFor(1));
    EXPECT_EQ(answers_.items(), Texts{"ok null"});

    // With both callbacks null the command still goes out, and its answer has nobody to tell. The
    // property path, brackets included, is sent as given.
    devices_.setProperty(DeviceId("0a1b2c3d4e5f"), "streams[HDMI:0].configuration.remove_audio",
                         "false", nullptr, nullptr);
    EXPECT_EQ(sentCommand(2),
              "set 0a1b2c3d4e5f property streams[HDMI:0].configuration.remove_audio false");
    harness_.receive(ClientHarness::kOk);
}

TEST_F(DeviceManagerTest, ACustomTemplateHasItsFirstPlaceholderReplacedAsText)
{
    // Only the first %s gives way to the id. In "status %s %s" the second one stays, %n and %x
    // pass through because the text is not treated as a printf format, and "reboot all" goes out
    // without an id.
    const struct
    {
        const char* command;
        const char* sent;
    } cases[] = {
        {"status %s %s", "status 0a1b2c3d4e5f %s"},
        {"%n %s %x", "%n 0a1b2c3d4e5f %x"},
        {"reboot all", "reboot all"},
        {"%s", "0a1b2c3d4e5f"},
    };
    size_t count = 0;
    for (const auto& item : cases) {
        devices_.sendCustomCommand(kDevice, item.command, nullptr, nullptr);
        EXPECT_EQ(sentCommand(++count), item.sent);
        harness_.receive(ClientHarness::kOk);
    }
}

TEST_F(DeviceManagerTest, SettingsChangedFetchesTheDetailsAndReportsEachListedDevice)
{
    harness_.receive(notification(
        R"({"event_type":"SETTINGS_CHANGED","device_id":"0a1b2c3d4e5f","request_id":9})"));
    EXPECT_EQ(sentCommand(1), "request 9");
    // Three entries give two reports: the one without device_id is logged and skipped, and the one
    // after it still gets through. The id in upper case is reported in lower case while the JSON
    // keeps its spelling, and 020000030101 is reported although the event named another device.
    answer(R"({"devices":[{"device_id":"0A1B2C3D4E5F","status":{}},{"status":{}},)"
           R"({"device_id":"020000030101"}]})",
           9);
    ASSERT_TRUE(reports_.waitFor(2));
    EXPECT_EQ(reports_.items(),
              (Texts{R"(settings 0a1b2c3d4e5f {"device_id":"0A1B2C3D4E5F","status":{}})",
                     R"(settings 020000030101 {"device_id":"020000030101"})"}));
    EXPECT_EQ(log_.count(" Response for request 9 has Json device_id parse error: "
                         "MissingRequiredField"),
              1);
}

TEST_F(DeviceManagerTest, DeviceInfoReportsTheDeviceConnectedBeforeItsDetails)
{
    harness_.receive(notification(
        R"({"event_type":"DEVICE_INFO_AVAILABLE","device_id":"0a1b2c3d4e5f","request_id":4})"));
    // The connection is reported while the details are still unanswered, so listeners hear of the
    // device before anything is known about it.
    ASSERT_TRUE(reports_.waitFor(1));
    EXPECT_EQ(reports_.items(), Texts{"connection 0a1b2c3d4e5f true"});
    EXPECT_EQ(sentCommand(1), "request 4");
    answer(R"({"devices":[{"device_id":"0a1b2c3d4e5f"}]})", 4);
    ASSERT_TRUE(reports_.waitFor(2));
    EXPECT_EQ(reports_.items()[1], R"(info 0a1b2c3d4e5f {"device_id":"0a1b2c3d4e5f"})");

    harness_.receive(
        notification(R"({"event_type":"DEVICE_DISCONNECTED","device_id":"0a1b2c3d4e5f"})"));
    ASSERT_TRUE(reports_.waitFor(3));
    EXPECT_EQ(reports_.items()[2], "connection 0a1b2c3d4e5f false");
}

TEST_F(DeviceManagerTest, DetailsThatCannotBeHadAreLogged)
{
    // Two events in one notification lead to two requests, one at a time: had both gone out at
    // once, the last text sent would already be "request 2".
    harness_.receive(notification(
        R"({"event_type":"SETTINGS_CHANGED","device_id":"0a1b2c3d4e5f","request_id":1},)"
        R"({"event_type":"SETTINGS_CHANGED","device_id":"0a1b2c3d4e5f","request_id":2})"));
    EXPECT_EQ(sentCommand(1), "request 1");
    answer(R"({"devs":[]})", 1);
    EXPECT_EQ(sentCommand(2), "request 2");
    harness_.receive(
        R"({"status":"ERROR","result":null,"request_id":2,"error":{"message":"gone"}})");
    EXPECT_EQ(log_.count("Error parsing details of DEVICE_INFO_AVAILABLE/SETTINGS_CHANGED: no "
                         "'devices' key"),
              1);
    EXPECT_EQ(
        log_.count(
            R"(Error getting details of DEVICE_INFO_AVAILABLE/SETTINGS_CHANGED: {"message":"gone"})"),
        1);
    EXPECT_TRUE(reports_.items().empty());
}

TEST_F(DeviceManagerTest, EventsWithoutTheirMembersAreLoggedAndSendNothing)
{
    // A missing member and one of the wrong type both stop the event. In the last row, with
    // request_id as the string "4", not even the connection is reported, though a complete event
    // reports it before the details.
    const struct
    {
        const char* event;
        const char* logged;
    } cases[] = {
        {R"({"event_type":"SETTINGS_CHANGED","request_id":9})",
         "ParseEvent can not parse deviceId. Json parse error: MissingRequiredField"},
        {R"({"event_type":"DEVICE_DISCONNECTED","device_id":7})",
         "ParseEvent can not parse deviceId. Json parse error: InvalidFieldType"},
        {R"({"device_id":"0a1b2c3d4e5f"})", "ParseEvent can not parse event_type"},
        {R"({"event_type":"SETTINGS_CHANGED","device_id":"0a1b2c3d4e5f"})",
         "ParseEvent can not parse request_id"},
        {R"({"event_type":"DEVICE_INFO_AVAILABLE","device_id":"0a1b2c3d4e5f","request_id":"4"})",
         "ParseEvent can not parse request_id"},
    };
    for (const auto& item : cases) {
        // Two rows share the request_id message, so the count is compared with the one before the
        // event: the last row goes from 1 to 2.
        const int before = log_.count(item.logged, 0);
        harness_.receive(notification(item.event));
        EXPECT_EQ(log_.count(item.logged), before + 1) << item.event;
    }
    // Unknown kinds pass unremarked.
    harness_.receive(notification(R"({"event_type":"FIRMWARE","device_id":"0a1b2c3d4e5f"})"));
    EXPECT_EQ(harness_.channel.sent().size(), 1u);
    EXPECT_TRUE(reports_.items().empty());
}

TEST_F(DeviceManagerTest, AnAnswerThatComesAfterTheManagerIsGoneIsDropped)
{
    {
        bxr::blueriver::DeviceManager gone(harness_.client.get());
        gone.settingsDelegate.addDelegate<DeviceManagerTest, &DeviceManagerTest::settings>(this);
        harness_.receive(notification(
            R"({"event_type":"SETTINGS_CHANGED","device_id":"0a1b2c3d4e5f","request_id":3})"));
        // Both managers ask, one after the other.
        EXPECT_EQ(sentCommand(1), "request 3");
        gone.settingsDelegate.removeDelegate<DeviceManagerTest, &DeviceManagerTest::settings>(this);
    }
    answer(R"({"devices":[{"device_id":"0a1b2c3d4e5f"}]})", 3);
    // The destroyed manager's request is not taken back: two requests go out in total, and each
    // gets its answer.
    EXPECT_EQ(sentCommand(2), "request 3");
    answer(R"({"devices":[{"device_id":"0a1b2c3d4e5f"}]})", 3);
    // The wait ends at the first report; the exact comparison below is what rules out a second.
    ASSERT_TRUE(reports_.waitFor(1));
    log_.drain();
    // Only the manager that still lives reports.
    EXPECT_EQ(reports_.items(), Texts{R"(settings 0a1b2c3d4e5f {"device_id":"0a1b2c3d4e5f"})"});
}

}  // namespace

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

class DeviceManagerTest : public ::testing::Test
{
public:
    DeviceManagerTest() : devices(harness.client.get())
    {
        devices.connectionDelegate.addDelegate<DeviceManagerTest, &DeviceManagerTest::connected>(
            this);
        devices.settingsDelegate.addDelegate<DeviceManagerTest, &DeviceManagerTest::settings>(this);
        devices.deviceInfoDelegate.addDelegate<DeviceManagerTest, &DeviceManagerTest::info>(this);
        harness.connectAndAgree();
    }
    ~DeviceManagerTest() override
    {
        devices.connectionDelegate.removeDelegate<DeviceManagerTest, &DeviceManagerTest::connected>(
            this);
        devices.settingsDelegate.removeDelegate<DeviceManagerTest, &DeviceManagerTest::settings>(
            this);
        devices.deviceInfoDelegate.removeDelegate<DeviceManagerTest, &DeviceManagerTest::info>(
            this);
    }

    void connected(const DeviceId& id, bool present)
    {
        reports.put("connection " + id.toString() + (present ? " true" : " false"));
    }
    void settings(const DeviceId& id, rapidjson::Value& device)
    {
        reports.put("settings " + id.toString() + " " +
                    bxr::jsonutils::jsonToString(device, false));
    }
    void info(const DeviceId& id, rapidjson::Value& device)
    {
        reports.put("info " + id.toString() + " " + bxr::jsonutils::jsonToString(device, false));
    }

protected:
    // The last text sent, once there are `count` after the handshake.
    std::string sentCommand(size_t count)
    {
        EXPECT_TRUE(harness.channel.waitForSent(count + 1));
        return harness.channel.sent().back();
    }
    void answer(const std::string& result, int requestId)
    {
        harness.receive(R"({"status":"SUCCESS","result":)" + result + R"(,"request_id":)" +
                        std::to_string(requestId) + R"(,"error":null})");
    }

    LogCapture log;
    ClientHarness harness;
    bxr::blueriver::DeviceManager devices;
    Mailbox reports;
    Mailbox answers;
};

TEST_F(DeviceManagerTest, CommandsNameTheDeviceByItsId)
{
    devices.getProperty(kDevice, "settings", answers.callback("ok"), answers.callback("failed"));
    EXPECT_EQ(sentCommand(1), "get 0a1b2c3d4e5f settings");
    harness.receive(ClientHarness::kOk);
    ASSERT_TRUE(answers.waitFor(1));
    EXPECT_EQ(answers.items(), Texts{"ok null"});

    devices.setProperty(DeviceId("0a1b2c3d4e5f"), "streams[HDMI:0].configuration.remove_audio",
                        "false", nullptr, nullptr);
    EXPECT_EQ(sentCommand(2),
              "set 0a1b2c3d4e5f property streams[HDMI:0].configuration.remove_audio false");
    harness.receive(ClientHarness::kOk);
}

TEST_F(DeviceManagerTest, ACustomTemplateHasItsFirstPlaceholderReplacedAsText)
{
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
        devices.sendCustomCommand(kDevice, item.command, nullptr, nullptr);
        EXPECT_EQ(sentCommand(++count), item.sent);
        harness.receive(ClientHarness::kOk);
    }
}

TEST_F(DeviceManagerTest, SettingsChangedFetchesTheDetailsAndReportsEachListedDevice)
{
    harness.receive(notification(
        R"({"event_type":"SETTINGS_CHANGED","device_id":"0a1b2c3d4e5f","request_id":9})"));
    EXPECT_EQ(sentCommand(1), "request 9");
    answer(R"({"devices":[{"device_id":"0A1B2C3D4E5F","status":{}},{"status":{}},)"
           R"({"device_id":"020000030101"}]})",
           9);
    ASSERT_TRUE(reports.waitFor(2));
    EXPECT_EQ(reports.items(),
              (Texts{R"(settings 0a1b2c3d4e5f {"device_id":"0A1B2C3D4E5F","status":{}})",
                     R"(settings 020000030101 {"device_id":"020000030101"})"}));
    EXPECT_EQ(log.count(" Response for request 9 has Json device_id parse error: "
                        "MissingRequiredField"),
              1);
}

TEST_F(DeviceManagerTest, DeviceInfoReportsTheDeviceConnectedBeforeItsDetails)
{
    harness.receive(notification(
        R"({"event_type":"DEVICE_INFO_AVAILABLE","device_id":"0a1b2c3d4e5f","request_id":4})"));
    ASSERT_TRUE(reports.waitFor(1));
    EXPECT_EQ(reports.items(), Texts{"connection 0a1b2c3d4e5f true"});
    EXPECT_EQ(sentCommand(1), "request 4");
    answer(R"({"devices":[{"device_id":"0a1b2c3d4e5f"}]})", 4);
    ASSERT_TRUE(reports.waitFor(2));
    EXPECT_EQ(reports.items()[1], R"(info 0a1b2c3d4e5f {"device_id":"0a1b2c3d4e5f"})");

    harness.receive(
        notification(R"({"event_type":"DEVICE_DISCONNECTED","device_id":"0a1b2c3d4e5f"})"));
    ASSERT_TRUE(reports.waitFor(3));
    EXPECT_EQ(reports.items()[2], "connection 0a1b2c3d4e5f false");
}

TEST_F(DeviceManagerTest, DetailsThatCannotBeHadAreLogged)
{
    harness.receive(notification(
        R"({"event_type":"SETTINGS_CHANGED","device_id":"0a1b2c3d4e5f","request_id":1},)"
        R"({"event_type":"SETTINGS_CHANGED","device_id":"0a1b2c3d4e5f","request_id":2})"));
    EXPECT_EQ(sentCommand(1), "request 1");
    answer(R"({"devs":[]})", 1);
    EXPECT_EQ(sentCommand(2), "request 2");
    harness.receive(
        R"({"status":"ERROR","result":null,"request_id":2,"error":{"message":"gone"}})");
    EXPECT_EQ(log.count("Error parsing details of DEVICE_INFO_AVAILABLE/SETTINGS_CHANGED: no "
                        "'devices' key"),
              1);
    EXPECT_EQ(
        log.count(
            R"(Error getting details of DEVICE_INFO_AVAILABLE/SETTINGS_CHANGED: {"message":"gone"})"),
        1);
    EXPECT_TRUE(reports.items().empty());
}

TEST_F(DeviceManagerTest, EventsWithoutTheirMembersAreLoggedAndSendNothing)
{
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
        const int before = log.count(item.logged, 0);
        harness.receive(notification(item.event));
        EXPECT_EQ(log.count(item.logged), before + 1) << item.event;
    }
    // Unknown kinds pass unremarked.
    harness.receive(notification(R"({"event_type":"FIRMWARE","device_id":"0a1b2c3d4e5f"})"));
    EXPECT_EQ(harness.channel.sent().size(), 1u);
    EXPECT_TRUE(reports.items().empty());
}

TEST_F(DeviceManagerTest, AnAnswerThatComesAfterTheManagerIsGoneIsDropped)
{
    {
        bxr::blueriver::DeviceManager gone(harness.client.get());
        gone.settingsDelegate.addDelegate<DeviceManagerTest, &DeviceManagerTest::settings>(this);
        harness.receive(notification(
            R"({"event_type":"SETTINGS_CHANGED","device_id":"0a1b2c3d4e5f","request_id":3})"));
        // Both managers ask, one after the other.
        EXPECT_EQ(sentCommand(1), "request 3");
        gone.settingsDelegate.removeDelegate<DeviceManagerTest, &DeviceManagerTest::settings>(this);
    }
    answer(R"({"devices":[{"device_id":"0a1b2c3d4e5f"}]})", 3);
    EXPECT_EQ(sentCommand(2), "request 3");
    answer(R"({"devices":[{"device_id":"0a1b2c3d4e5f"}]})", 3);
    ASSERT_TRUE(reports.waitFor(1));
    log.drain();
    // Only the manager that still lives reports.
    EXPECT_EQ(reports.items(), Texts{R"(settings 0a1b2c3d4e5f {"device_id":"0a1b2c3d4e5f"})"});
}

}  // namespace

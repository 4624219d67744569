// What a mounted property answers while a board's notification holds it:
// the proxy a change line made is the one a GET finds as long as anybody
// holds it, so the tests hold it.
#include "BoardLinkFixture.h"
#include "RecordingNotifications.h"

#include "objecttree/PropertyDescriptorList.h"

#include <memory>
#include <string>

namespace board_link_test {
namespace {

class MountedPropertyTest : public BoardLinkTest
{
protected:
    void SetUp() override
    {
        BoardLinkTest::SetUp();
        node_ = device_->getRemoteNodePointer("/SYS/HEALTH");
        ASSERT_TRUE(node_);
    }

    // A GET as the command processor makes it: the value, then the flag.
    std::string get(const char* name)
    {
        std::shared_ptr<Property> property = node_->getPropertyPointer(name);
        PropertyDescriptorList list;
        list.addProperty(property.get());
        const PropertyDescriptor* answer = list.getPropertyDescriptorByIndex(0);
        return std::string(answer->readOnly ? "pr " : "pw ") + answer->value;
    }

    void notify(NotificationType type, const char* name, const char* value, bool readOnly)
    {
        ASSERT_TRUE(device_->generateNotification(type, String("/SYS/HEALTH"), String(name),
                                                  String(value), readOnly));
    }

    std::shared_ptr<Bx3Node> node_;
};

TEST_F(MountedPropertyTest, AGetAfterAChangeLineAsksTheBoardForTheFlag)
{
    RecordingNotifications notices;
    ASSERT_EQ(node_->openNode(), BX3_OK);
    // Held as the link thread holds it while the notice goes out.
    std::shared_ptr<Property> held = node_->getPropertyPointer("TemperatureState");
    // A change line says nothing of the flag: true here is what the line
    // parser assumes, not what the board said.
    notify(NOTIFICATION_CHG, "TemperatureState", "Warning", true);
    EXPECT_EQ(notices.lines(),
              std::vector<std::string>{"CHG MNT/SYS/HEALTH.TemperatureState=Warning"});
    EXPECT_EQ(board_->countReceived("GET /SYS/HEALTH.TemperatureState"), 0U);

    EXPECT_EQ(get("TemperatureState"), "pr OK");
    EXPECT_EQ(board_->countReceived("GET /SYS/HEALTH.TemperatureState"), 1U);
    // The flag is known now: the value the change brought answers.
    notify(NOTIFICATION_CHG, "TemperatureState", "Error", true);
    EXPECT_EQ(get("TemperatureState"), "pr Error");
    EXPECT_EQ(board_->countReceived("GET /SYS/HEALTH.TemperatureState"), 1U);
    EXPECT_EQ(node_->closeNode(), BX3_OK);
}

TEST_F(MountedPropertyTest, NewAndDeleteLinesStateTheFlag)
{
    RecordingNotifications notices;
    struct Case
    {
        NotificationType type;
        const char* name;
        bool readOnly;
    };
    const Case cases[] = {
        {NOTIFICATION_NEW, "Fan", true},
        {NOTIFICATION_NEW, "Limit", false},
        {NOTIFICATION_DEL, "VoltageState", true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::shared_ptr<Property> held = node_->getPropertyPointer(entry.name);
        notify(entry.type, entry.name, "7", entry.readOnly);
        EXPECT_EQ(held->isReadOnly(), entry.readOnly);
        EXPECT_EQ(get(entry.name), std::string(entry.readOnly ? "pr " : "pw ") + "7");
    }
    EXPECT_TRUE(board_->getReceivedCommands().empty());
    EXPECT_EQ(notices.lines().size(), 3U);
}

}  // namespace
}  // namespace board_link_test

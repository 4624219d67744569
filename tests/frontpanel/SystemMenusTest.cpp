// The system menus against the fake daemon: the network menu's DHCP rows
// and its subnet check before it applies the settings, the two halves of
// the clock and the brightness row's slider.
#include "ScreenTestSupport.h"
#include "frontpanel/screens/ScreenChoose.h"
#include "frontpanel/screens/ScreenNetwork.h"
#include "frontpanel/screens/ScreenResetToFactoryDefaults.h"
#include "frontpanel/screens/ScreenSetDate.h"
#include "frontpanel/screens/ScreenSetIp.h"
#include "frontpanel/screens/ScreenSetTime.h"
#include "frontpanel/screens/ScreenSlider.h"
#include "frontpanel/screens/ScreenSystemSettings.h"
#include "frontpanel/screens/ScreenTimeAndDate.h"
#include "frontpanel/widgets/Collection.h"
#include "frontpanel/widgets/DataLine.h"
#include "frontpanel/widgets/ItemLabel.h"
#include "frontpanel/widgets/StyledLabel.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Opens the settings on top of a root menu and gives the tests access to rows by caption. The
// shared editors are variables outside the fixture, so SetUp() assigns them anew for each test and
// TearDown() clears them.
class SystemMenusTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        openRootMenu(QStringLiteral("Main Menu"));
        // The shared editors exist before the menus, as the pool makes them.
        screenChoose = new ScreenChoose(display_.get());
        screenSlider = new ScreenSlider(display_.get());
        screenSetDate = new ScreenSetDate(display_.get());
        screenSetIp = new ScreenSetIp(display_.get());
        screenSetTime = new ScreenSetTime(display_.get());
        screenResetToFactoryDefaults = new ScreenResetToFactoryDefaults(display_.get());
        // Created last because its rows take the shared editors as their targets; the tests
        // compare those targets with the pointers assigned above.
        settings_ = new ScreenSystemSettings(display_.get());
        settings_->setTitle(QStringLiteral("System Settings"));
    }
    void TearDown() override
    {
        ScreenTest::TearDown();
        // The fixture deletes no screen here. It clears the pointers, which would otherwise carry
        // this test's screens over into the next test.
        screenChoose = nullptr;
        screenSlider = nullptr;
        screenSetDate = nullptr;
        screenSetIp = nullptr;
        screenSetTime = nullptr;
        screenResetToFactoryDefaults = nullptr;
    }
    // Called before the sub-menu is opened, so that the menu's own reads find the values.
    void setNetwork(const char* dhcp, const char* ip, const char* mask, const char* gateway)
    {
        daemon_.setValue(QStringLiteral("/MANAGEMENT/NETWORK.DhcpEnabled"),
                         QString::fromLatin1(dhcp));
        daemon_.setValue(QStringLiteral("/MANAGEMENT/NETWORK.StaticIpAddress"),
                         QString::fromLatin1(ip));
        daemon_.setValue(QStringLiteral("/MANAGEMENT/NETWORK.StaticNetworkMask"),
                         QString::fromLatin1(mask));
        daemon_.setValue(QStringLiteral("/MANAGEMENT/NETWORK.StaticGatewayAddress"),
                         QString::fromLatin1(gateway));
    }
    // Opens the sub-menu of the settings' row and waits until every
    // value of it has been shown.
    ScreenData* openSubMenu(int row)
    {
        open(settings_);
        // Row 0 leads to the network menu and row 1 to time and date. The cast is unchecked, so
        // the row must be one whose target really is a ScreenData; row 3, for one, leads to the
        // slider.
        auto* menu = static_cast<ScreenData*>(settings_->rows().at(row)->target);
        open(menu);
        settle();
        // The result is dropped on purpose: the call takes the requests of the opening off the
        // record, so that later checks start after them.
        requestsSent(1);
        return menu;
    }
    // Looks a row up by its caption and gives the text of its first value widget, which must be a
    // StyledLabel. An unknown caption gives "no row", which matches no expected value, so a wait
    // on it runs out instead of crashing.
    static QString shown(const ScreenData* menu, const QString& caption)
    {
        for (const DataLine* row : menu->rows()) {
            if (row->caption != nullptr && row->caption->text() == caption) {
                return static_cast<StyledLabel*>(row->valueWidgets.first())->text();
            }
        }
        return QStringLiteral("no row");
    }
    // The captions of the hidden rows in the order of the menu, so a comparison also checks that
    // order.
    static QStringList hiddenRows(const ScreenData* menu)
    {
        QStringList hidden;
        for (const DataLine* row : menu->rows()) {
            if (row->collection->isHidden()) {
                hidden.append(row->caption->text());
            }
        }
        return hidden;
    }

    ScreenSystemSettings* settings_ = nullptr;
};

TEST_F(SystemMenusTest, TheSettingsMenuListsItsEntriesAndConfiguresTheBrightnessSlider)
{
    open(settings_);
    // Only the title and the four entries are compared; whatever follows them on the screen is
    // left open.
    EXPECT_EQ(topTexts().mid(0, 5),
              QStringList({"SYSTEM SETTINGS", "Network", "Time and Date",
                           "Restore Factory Defaults", "Display Brightness"}));
    // rows() does not count the title, so the fourth entry has index 3.
    DataLine* brightness = settings_->rows().at(3);
    EXPECT_EQ(brightness->target, screenSlider);
    // The code point lies in Unicode's private use area, so it has a picture only in an icon font.
    const QString sun = QString(QChar(0xf185));
    // The whole map is compared, so an entry too many fails as well as one with a wrong text.
    // Numbers are held as texts: the range runs from "0" to "10" in steps of "1".
    EXPECT_EQ(brightness->valueTexts(), (QMap<QString, QString>{{"SmallIcon", sun},
                                                                {"BigIcon", sun},
                                                                {"MinValue", "0"},
                                                                {"MaxValue", "10"},
                                                                {"StepSize", "1"}}));
    EXPECT_EQ(settings_->rows().at(2)->target, screenResetToFactoryDefaults);
}

// One property feeds two rows. Its text is split at the "T": "2026-12-16T05:30:12" gives the date
// "2026-12-16" and the time "05:30:12".
TEST_F(SystemMenusTest, TimeAndDateShowTheTwoHalvesOfTheClock)
{
    daemon_.setValue(QStringLiteral("/MANAGEMENT/DATETIME.CurrentTime"),
                     QStringLiteral("2026-12-16T05:30:12"));
    ScreenData* menu = openSubMenu(1);
    ASSERT_TRUE(
        processEventsUntil([&] { return shown(menu, QStringLiteral("Time")) == "05:30:12"; }));
    // Not waited for: both halves come from the same text, so the date must be there once the time
    // is.
    EXPECT_EQ(shown(menu, QStringLiteral("Date")), QStringLiteral("2026-12-16"));
    EXPECT_EQ(menu->rows().at(0)->target, screenSetTime);
    EXPECT_EQ(menu->rows().at(1)->target, screenSetDate);
}

TEST_F(SystemMenusTest, DhcpOnHidesTheStaticRowsAndOffShowsThemAgain)
{
    setNetwork("true", "10.1.0.20", "255.255.0.0", "10.1.0.1");
    ScreenData* menu = openSubMenu(0);
    // The hidden rows are checked only after the answer has been shown, because hiding depends on
    // the value read. The row shows "Enabled" for the daemon's "true".
    ASSERT_TRUE(
        processEventsUntil([&] { return shown(menu, QStringLiteral("DHCP")) == "Enabled"; }));
    EXPECT_EQ(hiddenRows(menu), QStringList({"Static IP", "Static Subnet", "Static Gateway"}));
    // The menu stays open, so the rows have to come back on the notification alone.
    daemon_.send(QStringLiteral("CHG /MANAGEMENT/NETWORK.DhcpEnabled=false\r\n"));
    ASSERT_TRUE(
        processEventsUntil([&] { return shown(menu, QStringLiteral("DHCP")) == "Disabled"; }));
    EXPECT_EQ(hiddenRows(menu), QStringList());
}

struct SaveCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    const char* dhcp;
    const char* gateway;
    // Whether the gateway lies in the subnet or DHCP is on.
    bool applies;
};
// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// SaveCase. Without it a failure would print the bytes of the struct.
void PrintTo(const SaveCase& saveCase, std::ostream* out)
{
    *out << saveCase.name;
}

class NetworkSaveTest : public SystemMenusTest, public ::testing::WithParamInterface<SaveCase>
{
};

TEST_P(NetworkSaveTest, SaveAppliesOnlyAGatewayInTheStaticSubnet)
{
    const SaveCase& saveCase = GetParam();
    setNetwork(saveCase.dhcp, "10.1.0.20", "255.255.0.0", saveCase.gateway);
    ScreenData* menu = openSubMenu(0);
    // A hidden row shows no value: with DHCP on only its own row is read.
    const bool dhcpOn = QString::fromLatin1(saveCase.dhcp) == "true";
    // Save checks the values the menu has read, so the row that matters in this case must have its
    // value before the press.
    ASSERT_TRUE(processEventsUntil([&] {
        return dhcpOn ? shown(menu, QStringLiteral("DHCP")) == "Enabled"
                      : shown(menu, QStringLiteral("Static Gateway")) == saveCase.gateway;
    }));
    // Called by name through the meta-object system: a renamed savePressed still compiles, and
    // only the false result given here reveals it.
    ASSERT_TRUE(QMetaObject::invokeMethod(menu, "savePressed"));
    if (saveCase.applies) {
        // The filter drops reads and keeps calls. The SECURITY call is sent in both branches; only
        // the call for the network settings depends on the subnet.
        EXPECT_EQ(requestsBeforeWitness().filter(QStringLiteral("CALL")),
                  QStringList({"NNNN#CALL /MANAGEMENT/NETWORK:applySettings()",
                               "NNNN#CALL /MANAGEMENT/NETWORK/SECURITY:applySettings()"}));
        waitForSlide(menu);
        // After a successful save the menu closes itself and the settings are on top again.
        EXPECT_EQ(top(), settings_);
    } else {
        EXPECT_EQ(requestsBeforeWitness().filter(QStringLiteral("CALL")),
                  QStringList({"NNNN#CALL /MANAGEMENT/NETWORK/SECURITY:applySettings()"}));
        // Here the screen that slides in is the warning, whose pointer the test does not hold, so
        // it is reached through top().
        waitForSlide(top());
        EXPECT_EQ(topTexts(), QStringList({"Not on the same subnet!", "Back"}));
        // The menu stays under the warning.
        press(Qt::Key_Escape);
        waitForSlide(top());
        EXPECT_EQ(top(), menu);
    }
}

const SaveCase kSaveCases[] = {
    {"GatewayOutsideTheSubnet", "false", "10.2.0.1", false},
    {"GatewayInTheSubnet", "false", "10.1.200.1", true},
    {"DhcpOnIgnoresTheStaticValues", "true", "10.2.0.1", true},
};
// The generated name carries the case, as in
// Cases/NetworkSaveTest.SaveAppliesOnlyAGatewayInTheStaticSubnet/GatewayInTheSubnet, so a single
// case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, NetworkSaveTest, ::testing::ValuesIn(kSaveCases),
                         [](const ::testing::TestParamInfo<SaveCase>& param) {
                             return std::string(param.param.name);
                         });

// Needs no fixture: both functions are static and work on texts alone.
TEST(NetworkTextsTest, DhcpWordsAndAddressesAreReadAsTheMenuShowsThem)
{
    // Several words count as on, whatever their capitals here. Other texts, among them "TBD" and
    // the empty one, count as off.
    for (const char* on : {"true", "Yes", "enable", "Enabled", "ON"}) {
        EXPECT_TRUE(ScreenNetwork::isDhcpOn(QString::fromLatin1(on))) << on;
    }
    for (const char* off : {"false", "Disabled", "TBD", ""}) {
        EXPECT_FALSE(ScreenNetwork::isDhcpOn(QString::fromLatin1(off))) << off;
    }
    // The first octet is the highest byte: 10, 1, 0, 20 become 0a, 01, 00, 14.
    EXPECT_EQ(ScreenNetwork::addressOf(QStringLiteral("10.1.0.20")), 0x0a010014u);
    for (const char* bad : {"TBD", "10", "1.2.3", "1.2.3.256", ""}) {
        EXPECT_EQ(ScreenNetwork::addressOf(QString::fromLatin1(bad)), 0u) << bad;
    }
}

}  // namespace

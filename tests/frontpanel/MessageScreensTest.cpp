#include "ScreenTestSupport.h"
#include "frontpanel/screens/ScreenData.h"
#include "frontpanel/screens/ScreenFail.h"
#include "frontpanel/screens/ScreenReconnecting.h"
#include "frontpanel/screens/ScreenResetToFactoryDefaults.h"
#include "frontpanel/widgets/ItemWheelListLabel.h"
#include "frontpanel/widgets/NavigationManager.h"

#include <QApplication>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

class MessageScreensTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        root = new ScreenData(display.get());
        root->setTitle(QStringLiteral("Menu"));
        root->addRow(QStringLiteral("System Settings"), nullptr);
        root->setNotClosable();
        open(root);
        takeRequests();
    }
    Screen* top() const { return NavigationManager::instance()->topScreen(); }

    ScreenData* root = nullptr;
};

}  // namespace

TEST_F(MessageScreensTest, YesOnTheFactoryDefaultsQuestionCallsTheDaemonOnce)
{
    ScreenResetToFactoryDefaults question(display.get());
    open(&question);
    EXPECT_EQ(topTexts(), QStringList({"WARNING", "Reset to Factory Deafults?", "No", "Yes"}));
    EXPECT_TRUE(matchesReference(screenshot(&question), QStringLiteral("factory-defaults")));

    press(Qt::Key_Return);
    EXPECT_EQ(top(), root);
    ASSERT_TRUE(daemon.waitForLines(1));
    const QStringList requests = takeRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(QRegExp(QStringLiteral("\\d{4}#CALL /SYS:factoryDefaults\\(\\)"))
                    .exactMatch(requests.first()))
        << requests.first().toStdString();
}

TEST_F(MessageScreensTest, NoAndEscapeCloseTheQuestionWithoutARequest)
{
    ScreenResetToFactoryDefaults question(display.get());
    open(&question);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(top(), root);
    waitForSlide(&question);
    open(&question);
    press(Qt::Key_Escape);
    EXPECT_EQ(top(), root);
    // A request the daemon sees after ours would have come before it.
    RecordingSink witness;
    witness.get(QStringLiteral("/SYS.Witness"));
    ASSERT_TRUE(daemon.waitForLines(1));
    EXPECT_TRUE(takeRequests().first().endsWith(QStringLiteral("#GET /SYS.Witness")));
}

TEST_F(MessageScreensTest, TheOverlaysIgnoreEveryKeyButDelete)
{
    ScreenReconnecting reconnecting(display.get());
    reconnecting.setTitle(QStringLiteral("Restarting..."));
    reconnecting.setText(QStringLiteral("Please wait..."));
    open(&reconnecting);
    EXPECT_TRUE(matchesReference(screenshot(&reconnecting), QStringLiteral("reconnecting")));
    for (const int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Up, Qt::Key_Down,
                          Qt::Key_PageDown, Qt::Key_A}) {
        press(key);
    }
    EXPECT_EQ(top(), &reconnecting);
    EXPECT_EQ(topTexts(), QStringList({"RESTARTING...", "Please wait..."}));
    EXPECT_EXIT(press(Qt::Key_Delete), ::testing::ExitedWithCode(0), "");
}

TEST_F(MessageScreensTest, TheBootFailureOverlayShowsItsHintOnSeveralLines)
{
    ScreenFail fail(display.get());
    fail.setTitle(QStringLiteral("Booting Failed"));
    fail.setText(QStringLiteral("Log files:\nip/support\nFirmware upgrade:\nip/firmware"));
    open(&fail);
    press(Qt::Key_Escape);
    EXPECT_EQ(top(), &fail);
    EXPECT_EQ(topTexts(), QStringList({"BOOTING FAILED",
                                       "Log files:\nip/support\nFirmware upgrade:\nip/firmware"}));
    EXPECT_TRUE(matchesReference(screenshot(&fail), QStringLiteral("boot-failure")));
    EXPECT_EXIT(press(Qt::Key_Delete), ::testing::ExitedWithCode(0), "");
}

TEST_F(MessageScreensTest, DeleteOnAScreenAndAltOnAFocusedItemEndTheProgram)
{
    EXPECT_EXIT(press(Qt::Key_Delete), ::testing::ExitedWithCode(0), "");
    ItemWheelListLabel wheel(root, false);
    wheel.setOptions({"on", "off"});
    wheel.show();
    wheel.select();
    ASSERT_EQ(QApplication::focusWidget(), &wheel);
    EXPECT_EXIT(press(Qt::Key_Alt), ::testing::ExitedWithCode(0), "");
}

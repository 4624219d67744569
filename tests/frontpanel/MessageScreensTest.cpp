/*
 * Opens the panel's message screens over a small root menu, presses keys on them and checks what
 * they show, which screen is on top afterwards and what the fake daemon was sent. SetUp() opens
 * the menu and empties the request log, so a test sees only the lines that come after it. Looks
 * are compared with named reference pictures. Keys that end the program are pressed inside
 * EXPECT_EXIT, which runs them in a child process, so the test itself goes on.
 */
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
        root_ = new ScreenData(display_.get());
        root_->setTitle(QStringLiteral("Menu"));
        root_->addRow(QStringLiteral("System Settings"), nullptr);
        root_->setNotClosable();
        open(root_);
        takeRequests();
    }
    Screen* top() const { return NavigationManager::instance()->topScreen(); }

    // Compared with top(): a message screen has closed once this one is on top again.
    ScreenData* root_ = nullptr;
};

}  // namespace

TEST_F(MessageScreensTest, YesOnTheFactoryDefaultsQuestionCallsTheDaemonOnce)
{
    ScreenResetToFactoryDefaults question(display_.get());
    open(&question);
    EXPECT_EQ(topTexts(), QStringList({"WARNING", "Reset to Factory Deafults?", "No", "Yes"}));
    EXPECT_TRUE(matchesReference(screenshot(&question), QStringLiteral("factory-defaults")));

    // Return without a move answers Yes, although No stands first in the list; the next test has
    // to press Down to reach No.
    press(Qt::Key_Return);
    EXPECT_EQ(top(), root_);
    ASSERT_TRUE(daemon_.waitForLines(1));
    const QStringList requests = takeRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(QRegExp(QStringLiteral("\\d{4}#CALL /SYS:factoryDefaults\\(\\)"))
                    .exactMatch(requests.first()))
        << requests.first().toStdString();
}

TEST_F(MessageScreensTest, NoAndEscapeCloseTheQuestionWithoutARequest)
{
    ScreenResetToFactoryDefaults question(display_.get());
    open(&question);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(top(), root_);
    // The same screen object is opened a second time, so its slide is waited for first.
    waitForSlide(&question);
    open(&question);
    press(Qt::Key_Escape);
    EXPECT_EQ(top(), root_);
    // A request the daemon sees after ours would have come before it.
    RecordingSink witness;
    witness.get(QStringLiteral("/SYS.Witness"));
    ASSERT_TRUE(daemon_.waitForLines(1));
    EXPECT_TRUE(takeRequests().first().endsWith(QStringLiteral("#GET /SYS.Witness")));
}

TEST_F(MessageScreensTest, TheOverlaysIgnoreEveryKeyButDelete)
{
    ScreenReconnecting reconnecting(display_.get());
    reconnecting.setTitle(QStringLiteral("Restarting..."));
    reconnecting.setText(QStringLiteral("Please wait..."));
    open(&reconnecting);
    EXPECT_TRUE(matchesReference(screenshot(&reconnecting), QStringLiteral("reconnecting")));
    for (const int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Up, Qt::Key_Down,
                          Qt::Key_PageDown, Qt::Key_A}) {
        press(key);
    }
    // One check after the loop is enough: had a key closed the overlay, root_ would be on top by
    // now.
    EXPECT_EQ(top(), &reconnecting);
    EXPECT_EQ(topTexts(), QStringList({"RESTARTING...", "Please wait..."}));
    EXPECT_EXIT(press(Qt::Key_Delete), ::testing::ExitedWithCode(0), "");
}

TEST_F(MessageScreensTest, TheBootFailureOverlayShowsItsHintOnSeveralLines)
{
    ScreenFail fail(display_.get());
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
    // The exit happens in the child process only, so root_ is still open in this one for the wheel
    // below.
    EXPECT_EXIT(press(Qt::Key_Delete), ::testing::ExitedWithCode(0), "");
    ItemWheelListLabel wheel(root_, false);
    wheel.setOptions({"on", "off"});
    wheel.show();
    wheel.select();
    // The Alt check is about a focused item, so the test stops here if select() did not give the
    // wheel the focus.
    ASSERT_EQ(QApplication::focusWidget(), &wheel);
    EXPECT_EXIT(press(Qt::Key_Alt), ::testing::ExitedWithCode(0), "");
}

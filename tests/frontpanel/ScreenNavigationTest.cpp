/*
 * Drives a stack of screens with key presses, direct calls and deletions, and checks which screen
 * is shown, which widget has the keys and which row is hovered. The fixture opens a three-row root
 * menu that cannot be closed, so a test starts with one screen on the stack. Tests put more
 * screens on top with open(), which waits for the slide to end, or with showMe(), which returns
 * while it still runs. The results are read back from the NavigationManager singleton, from Qt's
 * focus widget and from the counters of the menu class.
 */
#include "ScreenTestSupport.h"
#include "frontpanel/screens/ScreenData.h"
#include "frontpanel/screens/ScreenWarning.h"
#include "frontpanel/widgets/Collection.h"
#include "frontpanel/widgets/DataLine.h"
#include "frontpanel/widgets/DrawnTexts.h"
#include "frontpanel/widgets/ItemLabel.h"
#include "frontpanel/widgets/ItemWheelRangeLabel.h"
#include "frontpanel/widgets/NavigationManager.h"

#include <QApplication>
#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A list of plain rows, the way the menus are built.
class MenuScreen : public ScreenData
{
public:
    MenuScreen(QWidget* parent, const QString& title, const QStringList& captions)
        : ScreenData(parent)
    {
        setTitle(title);
        for (const QString& caption : captions) {
            // The second argument is the screen that belongs to the row, as the pending entries
            // test passes it; these rows have none.
            addRow(caption, nullptr);
        }
        setInstance(QString());
    }
    int activations = 0;
    int deactivations = 0;
    // Counts before it hands over to ScreenData, and counts repeated calls with the same value
    // too. A count of 1 therefore proves a single call, not just a final state.
    void setActive(bool active) override
    {
        // The conditional yields the member itself, not a copy, so the increment lands in the
        // counter it chose.
        ++(active ? activations : deactivations);
        ScreenData::setActive(active);
    }
    // Finds the row whose collection is the cursor's current one. With no current collection the
    // result is empty; a collection that belongs to no row, such as the Back item, gives
    // "<footer>".
    QString hoveredCaption()
    {
        Collection* current = cursor().current();
        for (DataLine* row : rows()) {
            if (row->collection == current) {
                return row->name();
            }
        }
        return current == nullptr ? QString() : QStringLiteral("<footer>");
    }
};

class ScreenNavigationTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The display window is the parent and deletes the menu with itself, so the fixture keeps
        // a plain pointer and never deletes it.
        root_ = new MenuScreen(display_.get(), QStringLiteral("Menu"),
                               {"Network", "Time and Date", "System"});
        root_->setNotClosable();
        open(root_);
    }
    MenuScreen* root_ = nullptr;
};

}  // namespace

TEST_F(ScreenNavigationTest, AScreenSlidesInFromTheRightAndHidesTheOneBelowWhenDone)
{
    MenuScreen time(display_.get(), QStringLiteral("Time and Date"), {"Time", "Date"});
    EXPECT_FALSE(time.isVisible());
    // A screen that is not open waits hidden, one full width to the right of the 320 pixel window
    // and already at its final size.
    EXPECT_EQ(time.geometry(), QRect(320, 0, 320, 240));
    EXPECT_EQ(time.slideAnimation()->duration(), 300);
    EXPECT_EQ(time.slideAnimation()->easingCurve().type(), QEasingCurve::InOutCubic);

    time.showMe();
    EXPECT_TRUE(time.isVisible());
    // The screen is visible at once but has not moved yet, because no events have been processed
    // since showMe().
    EXPECT_EQ(time.x(), 320);
    bool coveredWhileSliding = true;
    int positions = 0;
    ASSERT_TRUE(processEventsUntil([&] {
        if (time.slideAnimation()->state() == QAbstractAnimation::Running) {
            // Counts the polls that saw the slide running. Without one, coveredWhileSliding would
            // stay true without having been tested, so the test also demands a count above zero.
            ++positions;
            coveredWhileSliding = coveredWhileSliding && root_->isVisible();
        }
        return time.slideAnimation()->state() == QAbstractAnimation::Stopped;
    }));
    EXPECT_TRUE(coveredWhileSliding);
    EXPECT_GT(positions, 0);
    EXPECT_EQ(time.geometry(), QRect(0, 0, 320, 240));
    EXPECT_FALSE(root_->isVisible());
    // The title is drawn in capitals, while title() still returns the text as it was set.
    EXPECT_EQ(drawnTexts(&time), QStringList({"TIME AND DATE", "Time", "Date"}));
    EXPECT_EQ(time.title(), "Time and Date");
    // The screen below was deactivated before this one was activated.
    EXPECT_EQ(root_->deactivations, 1);
    EXPECT_EQ(time.activations, 1);
}

TEST_F(ScreenNavigationTest, TheRevealedScreenKeepsItsHoveredRow)
{
    press(Qt::Key_Down);
    // D moves the cursor down like the Down key: Network, then Time and Date, then System.
    press(Qt::Key_D);
    EXPECT_EQ(root_->hoveredCaption(), "System");
    MenuScreen system(display_.get(), QStringLiteral("System"), {"Brightness", "Reset"});
    open(&system);
    press(Qt::Key_Down);
    EXPECT_EQ(system.hoveredCaption(), "Reset");

    // press() does not wait for the slide, so the next checks run while the closing screen is
    // still on its way out.
    press(Qt::Key_Escape);
    // The keys reach the revealed screen while the other still slides.
    EXPECT_EQ(QApplication::focusWidget(), root_);
    EXPECT_EQ(root_->hoveredCaption(), "System");
    press(Qt::Key_Up);
    EXPECT_EQ(root_->hoveredCaption(), "Time and Date");
    waitForSlide(&system);
    EXPECT_FALSE(system.isVisible());
    EXPECT_EQ(system.geometry(), QRect(320, 0, 320, 240));

    // Sliding in again starts at the first row.
    open(&system);
    EXPECT_EQ(system.hoveredCaption(), "Brightness");
}

TEST_F(ScreenNavigationTest, ScreensOpenOnceAndCloseFromTheTopOnly)
{
    MenuScreen first(display_.get(), QStringLiteral("First"), {"A"});
    MenuScreen second(display_.get(), QStringLiteral("Second"), {"B"});
    first.showMe();
    // The second call must not add the screen again; the list below holds it once.
    first.showMe();
    // A second slide starts at once, while the first one still runs.
    second.showMe();
    EXPECT_EQ(NavigationManager::instance()->screens(), QList<Screen*>({root_, &first, &second}));
    // The order of the two waits does not matter, since waiting for a slide that has already
    // stopped succeeds.
    waitForSlide(&first);
    waitForSlide(&second);
    EXPECT_FALSE(root_->isVisible());
    EXPECT_FALSE(first.isVisible());

    // Another screen lies on top of this one, so the call changes neither the screen list nor the
    // focus stack.
    first.hideMe();
    EXPECT_EQ(NavigationManager::instance()->topScreen(), &second);
    EXPECT_EQ(NavigationManager::instance()->focusStack().last(), &second);
    // Escape on the root menu does nothing.
    close(&second);
    close(&first);
    press(Qt::Key_Escape);
    EXPECT_EQ(NavigationManager::instance()->screens(), QList<Screen*>({root_}));
    EXPECT_TRUE(root_->isVisible());
}

TEST_F(ScreenNavigationTest, PageKeysMoveFiveRowsAndStopAtTheLastItem)
{
    // The menu has three rows, so the jump is cut short: the cursor goes from index 0 to index 2,
    // and Q takes it back to index 0 instead of wrapping round.
    press(Qt::Key_PageDown);
    EXPECT_EQ(root_->hoveredCaption(), "System");
    press(Qt::Key_Q);
    EXPECT_EQ(root_->hoveredCaption(), "Network");
    // Other keys do nothing.
    press(Qt::Key_X);
    press(Qt::Key_Space);
    EXPECT_EQ(root_->hoveredCaption(), "Network");
}

TEST_F(ScreenNavigationTest, AWheelTakesTheKeysUntilReturnGivesThemBack)
{
    MenuScreen editor(display_.get(), QStringLiteral("Day"), {});
    DataLine* row = editor.addRow(QStringLiteral("Day"), nullptr);
    auto* wheel = new ItemWheelRangeLabel(&editor, 1, 31, false, true, QString());
    wheel->setValue(QStringLiteral("05"));
    row->addValueWidget(wheel);
    // Leaving the wheel calls hover on its row. The state expected after the second Return is
    // "hovered".
    QObject::connect(wheel, &ItemLabel::signalDeselected, row->collection, &Collection::hover);
    editor.showBackItem();
    open(&editor);

    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), wheel);
    EXPECT_EQ(wheel->property("state").toString(), "selected");
    // Up raises the value: 05, 06, 05, 06. A lost Up would end at 05 and a lost Down at 07, so the
    // result shows that the three keys arrived.
    press(Qt::Key_Up);
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    EXPECT_EQ(wheel->text(), "06");
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), &editor);
    EXPECT_EQ(wheel->property("state").toString(), "hovered");
    // The screen has the keys again: Down goes to Back.
    press(Qt::Key_Down);
    EXPECT_EQ(editor.hoveredCaption(), "<footer>");
    // The wheel kept its text although Down was pressed, so that key went to the screen and not to
    // the wheel.
    EXPECT_EQ(wheel->text(), "06");
}

TEST_F(ScreenNavigationTest, APopBelowTheTopOfTheFocusStackChangesNothing)
{
    // The item is a local child of the root menu. It is destroyed at the end of the test, before
    // the menu, and so is not deleted twice.
    ItemLabel item(root_, true, true);
    item.show();
    NavigationManager::instance()->pushFocus(&item);
    // Pushing null is ignored: the stack compared below holds just the menu and the item.
    NavigationManager::instance()->pushFocus(nullptr);
    // The menu lies under the item, so this pop is ignored and the item keeps the keys. Only the
    // pop of the item itself, further down, gives them back.
    NavigationManager::instance()->popFocus(root_);
    EXPECT_EQ(NavigationManager::instance()->focusStack(), QList<QWidget*>({root_, &item}));
    EXPECT_EQ(QApplication::focusWidget(), &item);
    NavigationManager::instance()->popFocus(&item);
    EXPECT_EQ(QApplication::focusWidget(), root_);
}

TEST_F(ScreenNavigationTest, AWarningWithoutItemsShowsTitleAndTextAndEscapeClosesIt)
{
    ScreenWarning warning(display_.get(), false, false);
    warning.setTitle(QStringLiteral("Warning"));
    warning.setText(QStringLiteral("Front panel is locked."));
    open(&warning);
    EXPECT_EQ(topTexts(), QStringList({"WARNING", "Front panel is locked."}));
    // With no item to hover the cursor has no current collection, yet the screen must still take
    // Escape.
    EXPECT_EQ(warning.cursor().current(), nullptr);
    press(Qt::Key_Escape);
    EXPECT_EQ(NavigationManager::instance()->topScreen(), root_);
}

TEST_F(ScreenNavigationTest, PendingEntriesAreSignalledByTheLastScreenToFinish)
{
    MenuScreen presets(display_.get(), QStringLiteral("Presets"), {});
    // The two children are declared after their parent and so are destroyed before it, which keeps
    // the parent from deleting local objects.
    MenuScreen load(&presets, QStringLiteral("Load"), {});
    MenuScreen save(&presets, QStringLiteral("Save"), {});
    presets.addRow(QStringLiteral("Load"), &load);
    presets.addRow(QStringLiteral("Save"), &save);
    QSignalSpy up(&presets, &Screen::pendingEntriesFinished);
    QSignalSpy fromSave(&save, &Screen::pendingEntriesFinished);
    load.startPendingEntries();
    // A second start on the same screen does not count again: the two starts here and the one of
    // the other child make two pending screens.
    load.startPendingEntries();
    save.startPendingEntries();
    EXPECT_EQ(Screen::pendingScreenCount(), 2);
    // This screen never started any entries, so finishing it neither lowers the count nor signals.
    presets.finishPendingEntries();
    // One child is still pending, so nothing is signalled yet.
    load.finishPendingEntries();
    EXPECT_EQ(up.count(), 0);
    // The count reaches zero here. The signal comes from this last child and, once, from its
    // parent.
    save.finishPendingEntries();
    EXPECT_EQ(fromSave.count(), 1);
    EXPECT_EQ(up.count(), 1);
    EXPECT_EQ(Screen::pendingScreenCount(), 0);
}

// A board's page, a question or any screen the daemon's news deletes while
// it is on top: the screen below takes its place as after a pop, shown,
// active and with the keys, so the next key works at once.
TEST_F(ScreenNavigationTest, ADestroyedTopScreenRevealsTheOneBelowWithTheKeys)
{
    // Moves the hover off the first row, so that the Down key at the end shows whether the row was
    // kept: it must reach System, not Time and Date.
    press(Qt::Key_Down);
    auto* page = new MenuScreen(display_.get(), QStringLiteral("OB1"), {"Temp", "5.0V"});
    open(page);
    ASSERT_FALSE(root_->isVisible());
    // Taken after the menu was covered, so the increase by one belongs to the deletion alone.
    const int activations = root_->activations;

    // No events are processed between the deletion and the checks, so the menu must be revealed
    // within the destructor call itself.
    delete page;
    EXPECT_EQ(NavigationManager::instance()->screens(), QList<Screen*>({root_}));
    EXPECT_EQ(NavigationManager::instance()->focusStack(), QList<QWidget*>({root_}));
    EXPECT_TRUE(root_->isVisible());
    EXPECT_EQ(root_->geometry(), QRect(0, 0, 320, 240));
    EXPECT_EQ(root_->activations, activations + 1);
    EXPECT_EQ(QApplication::focusWidget(), root_);
    EXPECT_EQ(topTexts(), QStringList({"MENU", "Network", "Time and Date", "System"}));
    press(Qt::Key_Down);
    EXPECT_EQ(root_->hoveredCaption(), "System");
}

// Destroyed while still sliding in, or while an overlay slides in over it:
// no slide of another screen touches it afterwards, and closing the overlay
// reveals the screen below it.
TEST_F(ScreenNavigationTest, AScreenDestroyedDuringASlideLeavesTheOthersWhole)
{
    MenuScreen list(display_.get(), QStringLiteral("IO Boards"), {"IB1", "OB1"});
    open(&list);
    auto* sliding = new MenuScreen(display_.get(), QStringLiteral("IB1"), {"Temp"});
    // showMe() is used instead of open() so that the slide is still running when the screen is
    // deleted.
    sliding->showMe();
    delete sliding;
    waitForSlide(&list);
    EXPECT_EQ(top(), &list);
    EXPECT_TRUE(list.isVisible());

    auto* page = new MenuScreen(display_.get(), QStringLiteral("OB1"), {"Temp"});
    open(page);
    ScreenWarning overlay(display_.get(), false, false);
    overlay.setTitle(QStringLiteral("Restarting..."));
    overlay.showMe();
    // The overlay is on top by now, so the deletion must take the page out of the middle of the
    // stack without revealing the list yet.
    delete page;
    waitForSlide(&overlay);
    EXPECT_EQ(NavigationManager::instance()->screens(), QList<Screen*>({root_, &list, &overlay}));
    EXPECT_EQ(QApplication::focusWidget(), &overlay);
    // Takes the overlay off the stack directly. The list is checked straight afterwards, without
    // waiting for a slide.
    NavigationManager::instance()->removeScreen(&overlay);
    EXPECT_EQ(top(), &list);
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &list);
    press(Qt::Key_Down);
    EXPECT_EQ(list.hoveredCaption(), "OB1");
}

TEST_F(ScreenNavigationTest, AnItemDestroyedWhileItHoldsTheKeysGivesThemBackToItsScreen)
{
    auto* wheel = new ItemWheelRangeLabel(root_, 1, 31, false, true, QString());
    // A hidden widget cannot get Qt's focus, so the wheel has to be shown before it is pushed.
    wheel->show();
    NavigationManager::instance()->pushFocus(wheel);
    ASSERT_EQ(QApplication::focusWidget(), wheel);
    // Nobody pops the wheel first; its deletion alone has to clear its entry and hand the keys
    // back to the menu.
    delete wheel;
    EXPECT_EQ(NavigationManager::instance()->focusStack(), QList<QWidget*>({root_}));
    EXPECT_EQ(QApplication::focusWidget(), root_);
    press(Qt::Key_Down);
    EXPECT_EQ(root_->hoveredCaption(), "Time and Date");
}

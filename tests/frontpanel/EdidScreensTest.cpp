/*
 * Runs the EDID viewer, saver and switcher screens against a daemon filled with small node lists,
 * and checks both what they show and the exact requests they send. A test opens a screen, waits
 * until the answers have reached its wheels, moves them, and then leaves, saves or has a node
 * deleted. The request lists are drained as they are read, so each check covers the traffic since
 * the previous one. settle() adds its own GET of /SYS.Witness, which therefore ends the lists
 * taken after it. A recurring rule is that the node opened for the chosen EDID is closed again
 * when the choice changes or the screen goes.
 */
#include "ScreenTestSupport.h"
#include "frontpanel/screens/ScreenEdid.h"
#include "frontpanel/screens/ScreenEdidSaver.h"
#include "frontpanel/screens/ScreenEdidSwitcher.h"
#include "frontpanel/screens/ScreenEdidView.h"
#include "frontpanel/screens/ScreenEdidViewer.h"
#include "frontpanel/widgets/ItemWheelListLabel.h"
#include "frontpanel/widgets/NavigationManager.h"

#include <QRegExp>

#include <gtest/gtest.h>

namespace {

class EdidScreensTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        root_ = new ScreenData(display_.get());
        root_->setTitle(QStringLiteral("Menu"));
        root_->addRow(QStringLiteral("EDID"), nullptr);
        open(root_);
        daemon_.setChildren(QStringLiteral("/EDID/F"), {"F48", "F49"});
        daemon_.setChildren(QStringLiteral("/EDID/U"), {"U1", "U2"});
        daemon_.setChildren(QStringLiteral("/EDID/D"), {"D1", "D2"});
        // Deliberately unsorted: the switcher has to list the inputs in the daemon's order, E2
        // before E1.
        daemon_.setChildren(QStringLiteral("/EDID/E"), {"E2", "E1"});
        // Just the factory and last attached EDIDs get properties, as those are the groups whose
        // details the tests read.
        for (const QString node : {"/EDID/F/F48", "/EDID/F/F49", "/EDID/D/D1", "/EDID/D/D2"}) {
            daemon_.setValue(node + QStringLiteral(".PreferredResolution"),
                             QStringLiteral("1920x1080p60"), false);
            // The monitor name is the last path segment, so /EDID/F/F48 reports F48 and the same
            // text appears twice on the viewer.
            daemon_.setValue(node + QStringLiteral(".MonitorName"), node.section('/', -1), false);
            daemon_.setValue(node + QStringLiteral(".AudioInfo"), QStringLiteral("PCM 2Ch"), false);
        }
        // Drops the traffic of the setup, so a test's first list starts with its own requests.
        takeRequests();
    }
    void TearDown() override
    {
        // The tests point these globals at screens on their own stack, which are gone by now. They
        // are cleared before the base class tears down the rest.
        screenEdidViewer = nullptr;
        screenEdidSwitcher = nullptr;
        screenEdidSaver = nullptr;
        ScreenTest::TearDown();
    }

    // The menu at the bottom, to which the saver and the switcher return when they close.
    ScreenData* root_ = nullptr;
};

}  // namespace

TEST_F(EdidScreensTest, TheViewerBrowsesTheGroupItWasOpenedOn)
{
    ScreenEdidViewer viewer(display_.get());
    // Set before the group menu is used, because choosing a row there brings up this viewer.
    screenEdidViewer = &viewer;
    ScreenEdidView view(display_.get());
    view.setTitle(QStringLiteral("View"));
    open(&view);
    EXPECT_EQ(topTexts(), QStringList({"VIEW", "Factory EDIDs", "Last Attached EDIDs", "User EDIDs",
                                       "Emulated EDIDs", "Back"}));
    settle();
    takeRequests();
    // The first row is selected, so Return opens the factory group, /EDID/F.
    press(Qt::Key_Return);
    ASSERT_EQ(top(), &viewer);
    waitForSlide(&viewer);
    // The audio info is asked for last, so once it is shown the answers to the earlier requests
    // are in as well.
    ASSERT_TRUE(processEventsUntil([&] { return topTexts().contains(QStringLiteral("PCM 2Ch")); }));
    EXPECT_EQ(viewer.nameWheel()->options(), QStringList({"F48", "F49"}));
    EXPECT_EQ(topTexts(),
              QStringList({"FACTORY EDIDS", "Name", "F48", "Preferred Res.", "1920x1080p60",
                           "Monitor Name", "F48", "Audio Info", "PCM 2Ch", "Back"}));
    EXPECT_TRUE(matchesReference(screenshot(&viewer), QStringLiteral("edid-viewer")));
    EXPECT_EQ(requestsSent(0),
              QStringList({"NNNN#GET /EDID/F", "NNNN#GET /EDID/F/F48.PreferredResolution",
                           "NNNN#GET /EDID/F/F48.MonitorName", "NNNN#GET /EDID/F/F48.AudioInfo",
                           "OPEN /EDID/F/F48"}));

    viewer.nameWheel()->step(1);
    // The wheel shows F49 at once; the second F49 is the monitor name and appears only when the
    // daemon has answered.
    ASSERT_TRUE(processEventsUntil([&] { return topTexts().count(QStringLiteral("F49")) == 2; }));
    // The old node is closed before anything is asked about the new one, so F48 does not stay open
    // behind F49.
    EXPECT_EQ(requestsSent(0),
              QStringList({"CLOSE /EDID/F/F48", "NNNN#GET /EDID/F/F49.PreferredResolution",
                           "NNNN#GET /EDID/F/F49.MonitorName", "NNNN#GET /EDID/F/F49.AudioInfo",
                           "OPEN /EDID/F/F49"}));
    press(Qt::Key_Escape);
    ASSERT_EQ(top(), &view);
    settle();
    EXPECT_EQ(requestsSent(0), QStringList({"CLOSE /EDID/F/F49", "NNNN#GET /SYS.Witness"}));
}

TEST_F(EdidScreensTest, TheSaverCopiesALastAttachedEdidIntoAUserSlot)
{
    ScreenEdidSaver saver(display_.get());
    screenEdidSaver = &saver;
    open(&saver);
    ASSERT_TRUE(processEventsUntil([&] { return topTexts().contains(QStringLiteral("PCM 2Ch")); }));
    settle();
    // Both wheels are filled from the daemon, but details are fetched and a node opened for the
    // source alone, not for the destination slot.
    EXPECT_EQ(
        requestsSent(0),
        QStringList({"NNNN#GET /EDID/U", "NNNN#GET /EDID/D",
                     "NNNN#GET /EDID/D/D1.PreferredResolution", "NNNN#GET /EDID/D/D1.MonitorName",
                     "NNNN#GET /EDID/D/D1.AudioInfo", "OPEN /EDID/D/D1", "NNNN#GET /SYS.Witness"}));
    EXPECT_EQ(saver.nameWheel()->options(), QStringList({"D1", "D2"}));
    EXPECT_EQ(saver.destinationWheel()->options(), QStringList({"U1", "U2"}));
    saver.nameWheel()->step(1);
    saver.destinationWheel()->step(1);
    EXPECT_EQ(saver.selectedEdid(), QStringLiteral("/EDID/D/D2"));
    // Lets the traffic of the move from D1 to D2 finish and discards it, so the list below holds
    // what saving sends.
    settle();
    takeRequests();
    // Invoked by name through the meta-object; the assertion also fails if no such slot can be
    // invoked.
    ASSERT_TRUE(QMetaObject::invokeMethod(&saver, "savePressed"));
    EXPECT_EQ(top(), root_);
    settle();
    // The call takes bare ids, source first: /EDID/D/D2 and slot U2 become copy(D2:U2). It goes
    // out before the chosen node is closed.
    EXPECT_EQ(requestsSent(0), QStringList({"NNNN#CALL /EDID:copy(D2:U2)", "CLOSE /EDID/D/D2",
                                            "NNNN#GET /SYS.Witness"}));
}

TEST_F(EdidScreensTest, TheSwitcherEmulatesASourceOnOneInputOrOnAll)
{
    ScreenEdidSwitcher switcher(display_.get());
    screenEdidSwitcher = &switcher;
    // The same screen object is opened twice, so the second pass also checks that reopening starts
    // again at F48.
    for (const bool all : {true, false}) {
        open(&switcher);
        // Three entries are the two inputs plus the screen's own "All".
        ASSERT_TRUE(processEventsUntil([&] { return switcher.destinationWheel()->count() == 3; }));
        settle();
        // Factory, user and last attached ids, in the order asked; no E id.
        EXPECT_EQ(switcher.nameWheel()->options(),
                  QStringList({"F48", "F49", "U1", "U2", "D1", "D2"}));
        EXPECT_EQ(switcher.destinationWheel()->options(), QStringList({"E2", "E1", "All"}));
        EXPECT_EQ(switcher.selectedEdid(), QStringLiteral("/EDID/F/F48"));
        // Two steps from F48 pass F49 and land on U1, whose path must use its own group, /EDID/U,
        // and not the factory one.
        switcher.nameWheel()->step(2);
        EXPECT_EQ(switcher.selectedEdid(), QStringLiteral("/EDID/U/U1"));
        switcher.nameWheel()->step(-2);
        switcher.destinationWheel()->setCurrent(all ? QStringLiteral("All") : QStringLiteral("E1"));
        settle();
        takeRequests();
        ASSERT_TRUE(QMetaObject::invokeMethod(&switcher, "savePressed"));
        EXPECT_EQ(top(), root_);
        settle();
        // "All" selects a different method without a destination; a single input is appended after
        // the source, as in F48:E1.
        EXPECT_EQ(requestsSent(0).first(), all ? QStringLiteral("NNNN#CALL /EDID:switchAll(F48)")
                                               : QStringLiteral("NNNN#CALL /EDID:switch(F48:E1)"));
        // The slide out has to end before the next pass opens this screen again.
        waitForSlide(&switcher);
    }
}

TEST_F(EdidScreensTest, LeavingWithoutAChosenEdidClosesNothing)
{
    // Replaces the list from SetUp() with an empty one, so the source wheel has nothing to choose.
    daemon_.setChildren(QStringLiteral("/EDID/D"), {});
    ScreenEdidSaver saver(display_.get());
    open(&saver);
    settle();
    takeRequests();
    press(Qt::Key_Escape);
    ASSERT_EQ(top(), root_);
    settle();
    // With nothing chosen no node was opened, so no CLOSE may go out, not even one with an empty
    // path.
    EXPECT_EQ(requestsSent(0), QStringList({"NNNN#GET /SYS.Witness"}));
    EXPECT_TRUE(saver.nameWheel()->options().isEmpty());
}

// The chosen EDID's node goes (or a node above it): the screen closes back
// to the menu, and neither a Switch nor a Save goes out for it.
TEST_F(EdidScreensTest, TheChosenEdidDeletedClosesTheScreenAndSendsNothing)
{
    ScreenEdidSwitcher switcher(display_.get());
    screenEdidSwitcher = &switcher;
    // Covers the node itself and its parent, since deleting /EDID/F takes F48 with it.
    for (const QString& deleted : {QStringLiteral("/EDID/F/F48"), QStringLiteral("/EDID/F")}) {
        open(&switcher);
        ASSERT_TRUE(processEventsUntil([&] { return switcher.destinationWheel()->count() == 3; }));
        settle();
        ASSERT_EQ(switcher.selectedEdid(), QStringLiteral("/EDID/F/F48"));
        takeRequests();
        // A bare notification outside any signature frame. The daemon's own tables keep F48, so
        // the second pass finds it again.
        daemon_.send(QStringLiteral("DEL ") + deleted + QStringLiteral("\r\n"));
        ASSERT_TRUE(processEventsUntil([&] { return top() == root_; })) << deleted.toStdString();
        // A key typed at once reaches the menu, and the switch is never sent.
        press(Qt::Key_Return);
        settle();
        EXPECT_EQ(requestsSent(0), QStringList({"CLOSE /EDID/F/F48", "NNNN#GET /SYS.Witness"}));
        waitForSlide(&switcher);
    }
    // Another EDID's node going leaves the screen as it is.
    open(&switcher);
    ASSERT_TRUE(processEventsUntil([&] { return switcher.destinationWheel()->count() == 3; }));
    // F49 is on the wheel but not chosen, so its deletion must not close the screen.
    daemon_.send(QStringLiteral("DEL /EDID/F/F49\r\n"));
    settle();
    EXPECT_EQ(top(), &switcher);
}

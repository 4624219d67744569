// The whole panel as the entry builds it, against the fake daemon: the pool
// with its overlays and toast over the main menu, the 43 connections of the
// start-up table, the buttons through the lock filter to the front logic
// and the preset questions.
#include "InputDevicesDouble.h"
#include "LedBoard.h"
#include "PanelTestSupport.h"
#include "ScreenTestSupport.h"
#include "frontpanel/panel/ControlLockFilter.h"
#include "frontpanel/panel/FrontLogic.h"
#include "frontpanel/panel/FrontPanelObjects.h"
#include "frontpanel/panel/PresetManager.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/screens/Pool.h"
#include "frontpanel/screens/ScreenConfirmSavePreset.h"
#include "frontpanel/screens/ScreenFail.h"
#include "frontpanel/screens/ScreenLoadPreset.h"
#include "frontpanel/screens/ScreenPresetWarning.h"
#include "frontpanel/screens/ScreenReconnecting.h"
#include "frontpanel/screens/ScreenRoot.h"
#include "frontpanel/screens/ScreenSavePreset.h"
#include "frontpanel/screens/ScreenWarning.h"
#include "frontpanel/widgets/DrawnTexts.h"
#include "frontpanel/widgets/NavigationManager.h"
#include "frontpanel/widgets/StyledLabel.h"
#include "support/TestNetworkNamespace.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QPropertyAnimation>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace {

// A frame with 24 preset buttons.
const QString kPresetButtonFrame = QStringLiteral("73402203");
// Texts in the order drawnTexts() returns them. The tests compare only the first kMainMenu.size()
// texts of the screen, so anything drawn after the last entry does not matter.
const QStringList kMainMenu = {"MAIN MENU", "System Settings", "Input Ports", "Output Ports",
                               "EDID",      "Presets",         "Health"};

// Keys of the 24-port frame: source n on panel 0, destination n on panel 1.
constexpr int kTake = 736;
// The two mode keys sit on panel 0 like TAKE: (737 - 704) / 40 and (738 - 704) / 40 are both 0.
constexpr int kLoadPreset = 737;
constexpr int kSavePreset = 738;
// On panel 0 the LED number is the key less 703: 737 - 703 = 34 here, and LED 2 for source 2,
// whose key is 705.
constexpr int kLoadPresetLed = 34;
// Sources 1 to 8 have the keys 704 to 711, then eight codes are skipped: source 9 is 720, source
// 12 is 723 and source 24 is 735, just below TAKE.
int sourceKey(int n)
{
    return n <= 8 ? 703 + n : 703 + 8 + n;
}
// Covers destinations 1 to 8 only, keys 760 to 767; destination 4 is 743 + 16 + 4 = 763. Any
// higher number gives 0, which pressButton() cannot turn into a device, so callers must stay
// within the range.
int destinationKey(int n)
{
    return n <= 8 ? 743 + 16 + n : 0;
}

// Fixture holding the complete panel. SetUp() leaves it built and wired but not connected, so a
// test can still change the daemon's answers, or make it refuse, before it calls
// connectAndShowMenu().
class WholePanelTest : public Bx3Test
{
public:
    // The devices and the daemon's values come first, then the objects, the pool, the screens and
    // the connections between them. Each step uses what the one before has made.
    void SetUp() override
    {
        // The navigation manager is a singleton that outlives a test, so its stack is emptied
        // before the pool puts screens on it.
        Bx3Test::SetUp();
        NavigationManager::instance()->reset();
        for (const char* path :
             {"/dev/input/event1", "/dev/input/event3", "/dev/input/event4", "/dev/input/event5"}) {
            // event1 takes the encoder's records in turnEncoder(); event3 and up are the button
            // panels, panel p being event(p + 3) in pressButton().
            devices.add(path);
        }
        // Only the initial answer: nothing asks for it before the connection, so a test may
        // replace it until then.
        setValue("/.PartNumber", kPresetButtonFrame);
        setPanelLogicValues(daemon_);
        setValue("/SYS/CECU/LCD.Brightness", "8");
        // Button5 is the only preset at the start. Tests wait for it as the sign that the preset
        // list has been read, and use sources 3, 9 and 12 as buttons without a preset.
        daemon_.setChildren(QStringLiteral("/MEDIA/PRESET"), {QStringLiteral("Button5")});

        objects = std::make_unique<FrontPanelObjects>();
        pool = Pool::instance();
        // The key clicks of the tests go to QApplication::focusWidget(), which is null as long as
        // no window of the program is active.
        QApplication::setActiveWindow(pool);
        ASSERT_TRUE(QTest::qWaitForWindowActive(pool, kTestWaitMs));
        // A filter on the application object sees the events of all its objects before they do, so
        // the lock filter can hold back input whichever screen has the focus.
        qApp->installEventFilter(objects->lockFilter());
        // The two preset lists are ends of connections and are handed over by pointer in the next
        // step, so the screens have to be created before it.
        pool->createScreens();
        // The count equals the rows that StartupWiringTest lists. A connection that could not be
        // made ends the set-up here instead of showing up later as a signal that never arrives.
        ASSERT_EQ(objects->connectSignals({pool, screenLoadPreset, screenSavePreset}), 43);
        objects->frontLogic()->createLayout(4);
    }
    // Takes things down against the order of SetUp(): the filter goes while the objects that hold
    // it still exist, and the pool goes before the objects it is connected to. It also runs when
    // an ASSERT has cut SetUp() short; Qt ignores the removal of a filter that was not installed.
    void TearDown() override
    {
        qApp->removeEventFilter(objects->lockFilter());
        Pool::destroyInstance();
        objects.reset();
        NavigationManager::instance()->reset();
        Bx3Test::TearDown();
    }
    void setValue(const char* path, const QString& value)
    {
        daemon_.setValue(QString::fromLatin1(path), value);
    }
    void setValue(const char* path, const char* value)
    {
        setValue(path, QString::fromLatin1(value));
    }
    static Screen* top() { return NavigationManager::instance()->topScreen(); }
    static QStringList topTexts() { return drawnTexts(top()); }
    // Until the screen is on top and has ended its slide; a failure names
    // what is on top instead.
    static ::testing::AssertionResult shows(const Screen* screen, int timeoutMs = kTestWaitMs)
    {
        // Both conditions are tested together because a screen is already on top while it slides
        // in, and a picture or key press at that moment would meet a moving screen.
        if (processEventsUntil(
                [screen] {
                    return top() == screen &&
                           screen->slideAnimation()->state() == QAbstractAnimation::Stopped;
                },
                timeoutMs)) {
            return ::testing::AssertionSuccess();
        }
        // The message tells the two failures apart: the wrong screen on top, or the right one
        // whose slide has not ended in time.
        return ::testing::AssertionFailure()
               << "the screen did not come on top" << (top() == screen ? " or still slides" : "")
               << "; on top: " << topTexts().join(QStringLiteral(" | ")).toStdString();
    }
    // Connected, the variant known and the main menu on top.
    void connectAndShowMenu()
    {
        connect();
        // The menu comes up only after the health screens and the part number have been dealt
        // with, so a test that goes on from here has a known variant.
        ASSERT_TRUE(shows(pool->rootMenu())) << topTexts().join(" | ").toStdString();
    }
    // The button's record on its panel's device: key 703 + b + 40 p.
    void pressButton(int key)
    {
        // For destination 4 the key is 763: (763 - 704) / 40 gives panel 1, hence event4, and the
        // code sent there is 763 - 40 = 723. Each panel's device thus uses the codes 704 to 743.
        const int panel = (key - 704) / 40;
        const std::string path = "/dev/input/event" + std::to_string(panel + 3);
        // Press, then release. Waiting for each to be read keeps the two apart, so the press is
        // handled before the release exists.
        for (int value : {1, 0}) {
            devices.sendKey(path, key - 40 * panel, value);
            EXPECT_TRUE(processEventsUntil([&] { return devices.isDrained(path); }));
        }
        // Drained means only that the records were read; events posted while reading them may
        // still be queued and are delivered here.
        QCoreApplication::processEvents();
    }
    void turnEncoder(int direction)
    {
        // The relative movement is followed by a SYN record, which in the Linux input protocol
        // closes the report; a reader may hold back the movement until it comes.
        devices.send("/dev/input/event1",
                     {bxr::InputEventRecord::of(bxr::InputEventRecord::kTypeRel, 0, direction),
                      bxr::InputEventRecord::of(bxr::InputEventRecord::kTypeSyn, 0, 0)});
        EXPECT_TRUE(processEventsUntil([&] { return devices.isDrained("/dev/input/event1"); }));
    }
    // Waits for a request that equals the given text as a whole, once its number such as "0001#"
    // is removed. It looks through everything received since the last clearLines(), so clear first
    // when an earlier request of the same text would satisfy it.
    bool sent(const QString& request)
    {
        return processEventsUntil(
            [&] { return withoutSignatures(daemon_.requests()).contains(request); });
    }
    // Whether any of the pool's overlays is still on the stack.
    bool overlayOnStack() const
    {
        // The whole stack is searched and not just its top: an overlay left under another screen
        // would come to light when that screen closes. Only the pool's four overlays count here,
        // not the preset screens.
        const QList<Screen*> stack = NavigationManager::instance()->screens();
        for (const Screen* overlay :
             {static_cast<Screen*>(pool->reconnectingScreen()),
              static_cast<Screen*>(pool->failScreen()), static_cast<Screen*>(pool->lockedWarning()),
              static_cast<Screen*>(pool->upgradingScreen())}) {
            // The list holds non-const pointers and contains() wants the same type. The cast
            // serves the comparison only; the screen is not changed.
            if (stack.contains(const_cast<Screen*>(overlay))) {
                return true;
            }
        }
        return false;
    }

    // Declared before the LED board, which is built from it: members are constructed in the order
    // of declaration and destroyed in reverse.
    InputDevicesDouble devices;
    LedBoard leds{devices};
    std::unique_ptr<FrontPanelObjects> objects;
    // Not owned by the fixture: it points to the singleton, which TearDown() ends through
    // destroyInstance().
    Pool* pool = nullptr;
};

// Follows the start from the covering overlay to the menu, then reads the daemon's request log to
// prove the order in which things were asked.
TEST_F(WholePanelTest, TheMainMenuAppearsOnlyOnceTheHealthScreensAndTheVariantHaveBeenAsked)
{
    // Before the first connection the overlay covers the menu.
    EXPECT_EQ(top(), pool->reconnectingScreen());
    EXPECT_EQ(topTexts(), QStringList({"RESTARTING...", "Please wait..."}));
    connectAndShowMenu();
    EXPECT_EQ(topTexts().mid(0, kMainMenu.size()), kMainMenu);
    // The list's scroll bar comes with a later layout pass, late in a slow
    // (sanitizer) build.
    processEventsUntil([this] {
        return static_cast<bool>(matchesReference(screenshot(pool), QStringLiteral("main-menu")));
    });
    // The wait above drops its result, so the comparison is made once more here, where a mismatch
    // fails the test with its message.
    EXPECT_TRUE(matchesReference(screenshot(pool), QStringLiteral("main-menu")));

    const QStringList requests = daemon_.requests();
    ASSERT_GE(requests.size(), 4);
    // Only the GET lines carry a number, which counts up from 0000; the OPEN lines have none.
    EXPECT_EQ(requests.mid(0, 4), QStringList({"OPEN /HEALTH/HSMB", "0000#GET /HEALTH/HSMB.*",
                                               "OPEN /HEALTH/CECU", "0001#GET /HEALTH/CECU.*"}));
    const QStringList plain = withoutSignatures(requests);
    // indexOf() gives -1 for a missing request. As the health requests put lastHealth at 0 or
    // more, a part number never asked for fails the first comparison below, and a missing OPEN
    // fails the second.
    const int partNumber = plain.indexOf(QStringLiteral("GET /.PartNumber"));
    int lastHealth = -1;
    for (int i = 0; i < plain.size(); ++i) {
        if (plain.at(i).contains(QStringLiteral("/HEALTH"))) {
            lastHealth = i;
        }
    }
    EXPECT_GT(partNumber, lastHealth);
    EXPECT_LT(partNumber, plain.indexOf(QStringLiteral("OPEN /MEDIA/XP/VIDEO")));
    // Escape on the main menu does nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // keyClick() delivers the key before it returns, so the stack can be checked without waiting.
    EXPECT_EQ(top(), pool->rootMenu());
}

TEST_F(WholePanelTest, ARefusedPartNumberStillBringsTheMainMenuOnTheDefaultVariant)
{
    // The menu waits for the answer about the part number. An error line has to count as an answer
    // too, or the panel would stay behind its overlay.
    daemon_.setError(QStringLiteral("/.PartNumber"),
                     QStringLiteral("pE /.PartNumber %E002: Not exists"));
    connectAndShowMenu();
    EXPECT_EQ(topTexts().mid(0, kMainMenu.size()), kMainMenu);
}

// Runs the client into its time limit with nobody listening, and then lets a daemon appear.
TEST_F(WholePanelTest, WithoutADaemonTheBootFailureAsksForACableInANamespaceWithOnlyLoopback)
{
    daemon_.refuse();
    // Shortened before the first attempt starts, so that attempt already runs on the test's times.
    Bx3Manager::instance()->setPeriods(kReconnectMs, kShortConnectTimeoutMs);
    Bx3Manager::instance()->connectToServer();
    // The client gives up after its (shortened) time.
    ASSERT_TRUE(shows(pool->failScreen()));
    // This text holds only where no interface but loopback has an address; otherwise the screen
    // would give the addresses for log files and firmware, as AddressHintTest shows.
    EXPECT_EQ(topTexts(), QStringList({"BOOTING FAILED", Pool::kNoAddressText}));
    // A daemon that comes up later takes the failure away.
    ASSERT_TRUE(daemon_.listen());
    // connectToServer() is not called again: the client's own retries must find the daemon and
    // clear the failure.
    ASSERT_TRUE(shows(pool->rootMenu()));
}

TEST_F(WholePanelTest, LeavingALoadPresetModeLeavesNoModeBehind)
{
    connectAndShowMenu();
    // The presets are read after the connection. Pressing a button earlier could find Button5
    // missing merely because the list had not arrived.
    ASSERT_TRUE(
        processEventsUntil([] { return PresetManager::instance()->buttonPresetExists(5); }));
    pressButton(kLoadPreset);
    ASSERT_TRUE(shows(screenLoadPreset));
    EXPECT_TRUE(processEventsUntil([&] { return leds.state(0, kLoadPresetLed) == 1; }));
    pressButton(sourceKey(3));
    ASSERT_TRUE(shows(screenPresetWarning));
    // The same key a second time leaves the mode, and has to close the warning as well as the list
    // below it.
    pressButton(kLoadPreset);
    ASSERT_TRUE(shows(pool->rootMenu()));
    daemon_.clearLines();
    // The proof that no mode is left: source 2, destination 4 and TAKE must switch a crosspoint,
    // I2 to O4. In a leftover load mode the source would pick a preset instead.
    pressButton(sourceKey(2));
    pressButton(destinationKey(4));
    pressButton(kTake);
    EXPECT_TRUE(sent(QStringLiteral("CALL /MEDIA/XP/VIDEO:connect(I2:-O4;)")))
        << daemon_.requests().join(" | ").toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return leds.state(0, kLoadPresetLed) == 0; }));
}

TEST_F(WholePanelTest, PresetButtonsAskBeforeSavingAndWarnOfAButtonWithoutPreset)
{
    connectAndShowMenu();
    ASSERT_TRUE(
        processEventsUntil([] { return PresetManager::instance()->buttonPresetExists(5); }));
    pressButton(kSavePreset);
    ASSERT_TRUE(shows(screenSavePreset));
    // Button12 does not exist yet, so the question is about creating it.
    pressButton(sourceKey(12));
    ASSERT_TRUE(shows(screenConfirmSavePreset));
    EXPECT_TRUE(topTexts().contains(QStringLiteral("Do you want to create preset\n\"Button12\"?")))
        << topTexts().join(" | ").toStdString();
    // Cleared after the question has appeared, so the create call found below can only come from
    // the TAKE that confirms it.
    daemon_.clearLines();
    pressButton(kTake);
    EXPECT_TRUE(sent(QStringLiteral("CALL /MEDIA/PRESET:create(Button12,AUDIO,VIDEO)")));
    // Both the question and the list close.
    EXPECT_TRUE(shows(pool->rootMenu()));

    pressButton(kLoadPreset);
    ASSERT_TRUE(shows(screenLoadPreset));
    pressButton(sourceKey(9));
    ASSERT_TRUE(shows(screenPresetWarning));
    EXPECT_TRUE(topTexts().contains(QStringLiteral("There's no preset assigned for\nButton9")))
        << topTexts().join(" | ").toStdString();
}

// On a frame without preset buttons a source in a preset mode offers no
// preset to create or load: no question comes (in load mode the warning
// that the button has none), and the TAKE that ends the mode asks the
// daemon nothing and says so.
TEST_F(WholePanelTest, WithoutPresetButtonsASourceInAPresetModeAsksNothing)
{
    // Set before connecting, because the identification that follows the connection reads it. With
    // this number the source keys remain but stand for no preset buttons.
    setValue("/.PartNumber", "73402208");
    connectAndShowMenu();
    // The modes differ in what a source key brings up: in save mode the list stays on top, in load
    // mode the warning covers it.
    const struct
    {
        const char* mode;
        int key;
        Screen* list;
        Screen* shown;  // once the source is pressed
        const char* what;
    } modes[] = {
        {"Save", kSavePreset, screenSavePreset, screenSavePreset, "saved"},
        {"Load", kLoadPreset, screenLoadPreset, screenPresetWarning, "loaded"},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.mode);
        // Emptied for each mode, so that the counts of 1 below refer to this round alone.
        log_.clear();
        pressButton(mode.key);
        ASSERT_TRUE(shows(mode.list));
        pressButton(sourceKey(2));
        // The lit LED shows that the source key has been handled. In save mode the expected screen
        // is already on top, so without this wait the next check would pass before the key had any
        // effect.
        ASSERT_TRUE(processEventsUntil([&] { return leds.state(0, 2) == 1; }));
        EXPECT_TRUE(shows(mode.shown));
        daemon_.clearLines();
        pressButton(kTake);
        EXPECT_TRUE(shows(pool->rootMenu()));
        // The TAKE still goes through as a request for preset 2 and is logged once; it is dropped
        // afterwards, with the second message as the explanation.
        EXPECT_EQ(log_.count(QStringLiteral("%1 preset 2").arg(QLatin1String(mode.mode))), 1);
        EXPECT_EQ(log_.count(QStringLiteral("No preset button 2 on this frame: nothing %1")
                                 .arg(QLatin1String(mode.what))),
                  1);
        // A request made now comes after anything the TAKE sent.
        RecordingSink witness;
        witness.get(QStringLiteral("/SYS.Witness"));
        ASSERT_TRUE(sent(QStringLiteral("GET /SYS.Witness")));
        // The filter matches any line containing PRESET, so an OPEN or GET on the presets would
        // fail here just as a CALL would.
        EXPECT_TRUE(
            withoutSignatures(daemon_.requests()).filter(QStringLiteral("PRESET")).isEmpty())
            << daemon_.requests().join(" | ").toStdString();
    }
}

TEST_F(WholePanelTest, ALockedPanelWarnsAtAKeyAndLcdMessagesShowAsAToast)
{
    connectAndShowMenu();
    daemon_.send(QStringLiteral("CHG /SYS/CECU/LCD.ControlLock=true\r\n"));
    // LED 39 shows that the lock has reached the front logic. Turned any sooner, the encoder might
    // still act on the menu.
    ASSERT_TRUE(processEventsUntil([&] { return leds.state(0, 39) == 1; }));
    turnEncoder(1);
    ASSERT_TRUE(shows(pool->lockedWarning()));
    EXPECT_EQ(topTexts(), QStringList({"WARNING", "Front panel is locked."}));
    // It leaves 3 s after the last key.
    EXPECT_TRUE(shows(pool->rootMenu()));

    daemon_.send(QStringLiteral("CHG /SYS/CECU/LCD.Message=\r\n"));
    daemon_.send(QStringLiteral("CHG /SYS/CECU/LCD.Message=Hello\r\n"));
    ASSERT_TRUE(processEventsUntil([&] { return pool->toast()->isVisible(); }));
    EXPECT_EQ(pool->toast()->text(), QStringLiteral("Hello"));
    // Nothing more is sent, so the toast has to disappear by itself.
    EXPECT_TRUE(processEventsUntil([&] { return !pool->toast()->isVisible(); }));
}

TEST_F(WholePanelTest, ADaemonRestartCoversTheListAndBringsItBackWithItsRequests)
{
    connectAndShowMenu();
    // System Settings, the first entry.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return top() != pool->rootMenu(); }));
    // The screen is remembered by pointer, since the test later asks for this very screen to
    // return and not just one of its kind.
    Screen* settings = top();
    ASSERT_TRUE(shows(settings));
    // Down for a while, as a restarting daemon is.
    daemon_.refuse();
    // Refusing comes before dropping: with the daemon still listening, the client could be back
    // before the overlay was ever seen.
    daemon_.drop();
    ASSERT_TRUE(shows(pool->reconnectingScreen()));
    // Cleared while the daemon is down, so the requests found below belong to the new connection
    // and show that the screen has subscribed again.
    daemon_.clearLines();
    ASSERT_TRUE(daemon_.listen());
    ASSERT_TRUE(shows(settings));
    EXPECT_TRUE(sent(QStringLiteral("GET /SYS/CECU/LCD.Brightness")));
    EXPECT_TRUE(sent(QStringLiteral("OPEN /SYS/CECU/LCD")));
}

// Each case puts overlays up in its own order and takes their causes away:
// none may stay behind, whatever lay on top when its cause went.
class OverlayOrderTest;
// A name and the steps to run on the fixture. The fixture class is only declared above because
// each needs the other: the steps take the fixture, and the fixture has this type as its
// parameter.
struct OverlayCase
{
    const char* name;
    std::function<void(OverlayOrderTest&)> run;
};
// GoogleTest finds this function by the argument's type and prints the name; otherwise it would
// dump the bytes of the struct.
void PrintTo(const OverlayCase& overlayCase, std::ostream* out)
{
    *out << overlayCase.name;
}

// The helpers are public because the steps in kOverlayCases are lambdas outside the class. Each
// helper waits until its overlay has really come or gone, so the order written in a case is the
// order that happens.
class OverlayOrderTest : public WholePanelTest, public ::testing::WithParamInterface<OverlayCase>
{
public:
    void lockAndTouch()
    {
        daemon_.send(QStringLiteral("CHG /SYS/CECU/LCD.ControlLock=true\r\n"));
        ASSERT_TRUE(processEventsUntil([&] { return leds.state(0, 39) == 1; }));
        turnEncoder(1);
        ASSERT_TRUE(shows(pool->lockedWarning()));
    }
    // Waits only for the overlay to leave the top, not for a certain screen, as what lies beneath
    // differs from case to case.
    void loseAndRegainTheDaemon()
    {
        daemon_.refuse();
        daemon_.drop();
        ASSERT_TRUE(shows(pool->reconnectingScreen()));
        ASSERT_TRUE(daemon_.listen());
        ASSERT_TRUE(processEventsUntil([&] { return top() != pool->reconnectingScreen(); }));
    }
    // The warning leaves at its timer, whatever lies on top of it.
    void waitForTheLockWarningToLeave()
    {
        // Searches the stack instead of comparing the top, since the warning may expire while
        // another overlay covers it.
        ASSERT_TRUE(processEventsUntil([&] {
            return !NavigationManager::instance()->screens().contains(pool->lockedWarning());
        })) << topTexts().join(" | ").toStdString();
    }
    void upgrade(bool on)
    {
        // The stored value is set along with the change line, so a client that reads it again,
        // after a reconnect for instance, finds the same state it was told.
        setValue("/SYS/UPDATE.BoardUpdateInProgress", on ? "true" : "false");
        daemon_.send(QStringLiteral("CHG /SYS/UPDATE.BoardUpdateInProgress=%1\r\n")
                         .arg(on ? QStringLiteral("true") : QStringLiteral("false")));
    }
};

const OverlayCase kOverlayCases[] = {
    {"LockWarningUnderTheReconnectingOverlay",
     [](OverlayOrderTest& test) {
         test.lockAndTouch();
         test.loseAndRegainTheDaemon();
         test.waitForTheLockWarningToLeave();
     }},
    {"LockWarningExpiringUnderTheUpgradeOverlay",
     [](OverlayOrderTest& test) {
         test.lockAndTouch();
         test.upgrade(true);
         ASSERT_TRUE(test.shows(test.pool->upgradingScreen()));
         // The warning has to go from beneath the upgrade overlay, which is still up; only then
         // does the upgrade end and take away the top one.
         test.waitForTheLockWarningToLeave();
         test.upgrade(false);
     }},
    {"UpgradeAcrossALostConnection",
     [](OverlayOrderTest& test) {
         test.upgrade(true);
         ASSERT_TRUE(test.shows(test.pool->upgradingScreen()));
         // The value returns to false without a change line from the test, just before the
         // connection goes, so the overlay's cause ends around the loss itself.
         test.setValue("/SYS/UPDATE.BoardUpdateInProgress", "false");
         test.loseAndRegainTheDaemon();
     }},
    {"PresetWarningUnderTheReconnectingOverlay",
     [](OverlayOrderTest& test) {
         test.pressButton(kLoadPreset);
         ASSERT_TRUE(test.shows(screenLoadPreset));
         // Button9 has no preset, which brings up the warning that the reconnecting overlay then
         // covers.
         test.pressButton(sourceKey(9));
         ASSERT_TRUE(test.shows(screenPresetWarning));
         test.loseAndRegainTheDaemon();
     }},
};

TEST_P(OverlayOrderTest, NoOverlayIsLeftBehind)
{
    connectAndShowMenu();
    GetParam().run(*this);
    // Waited for rather than checked at once, since an overlay may leave only at its timer or when
    // an answer arrives.
    EXPECT_TRUE(processEventsUntil([&] { return !overlayOnStack(); }))
        << topTexts().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Overlays, OverlayOrderTest, ::testing::ValuesIn(kOverlayCases),
                         [](const ::testing::TestParamInfo<OverlayCase>& param) {
                             // The case name becomes part of the test name, so it must be unique
                             // and made of letters, digits and underscores only, as GoogleTest
                             // demands.
                             return std::string(param.param.name);
                         });

}  // namespace

namespace {

// Turns an end of a connection into the word used in the expected list. The two preset lists
// appear there under their class names, not their enumerator names.
const char* endName(FrontPanelObjects::End end)
{
    using E = FrontPanelObjects::End;
    switch (end) {
        case E::Bx3Manager:
            return "Bx3Manager";
        case E::PresetManager:
            return "PresetManager";
        case E::VariantManager:
            return "VariantManager";
        case E::NavigationManager:
            return "NavigationManager";
        case E::Pool:
            return "Pool";
        case E::CrosspointManager:
            return "CrosspointManager";
        case E::UpgradeStateManager:
            return "UpgradeStateManager";
        case E::OperationStateManager:
            return "OperationStateManager";
        case E::FrontPanelStateManager:
            return "FrontPanelStateManager";
        case E::FrontLogic:
            return "FrontLogic";
        case E::ControlLockFilter:
            return "ControlLockFilter";
        case E::LoadPresetList:
            return "ScreenLoadPreset";
        case E::SavePresetList:
            return "ScreenSavePreset";
    }
    // Reached only by a value without a case above. The switch has no default, so compilers can
    // warn about an enumerator left out, and the "?" makes the comparison of the table fail.
    return "?";
}

// A connection change reaches its receivers in this order, and each panel
// signal its receivers; the pool hears the connection after the navigation
// manager has renewed the top screen's subscriptions.
TEST(StartupWiringTest, TheConnectionsAreMadeInTheirFixedOrder)
{
    // One connection a line: sender, signal, receiver, slot.
    const QStringList expected =
        QString::fromLatin1(
            R"(Bx3Manager connectionStateChanged(bool) PresetManager connectionStateChanged(bool)
FrontLogic presetLoad(int) PresetManager loadPresetByButtonNum(int)
FrontLogic presetSave(int) PresetManager savePresetByButtonNum(int)
Bx3Manager connectionStateChanged(bool) VariantManager connectionStateChanged(bool)
Bx3Manager connectionStateChanged(bool) NavigationManager connectionStateChanged(bool)
FrontLogic presetLoad(int) Pool loadPresetTakePressed(int)
FrontLogic presetSave(int) Pool savePresetTakePressed(int)
Bx3Manager timer30sElapsed() Pool timer30sElapsed()
FrontLogic loadPresetTimeout() Pool loadPresetTimeout()
FrontLogic savePresetTimeout() Pool savePresetTimeout()
FrontLogic loadPresetLeaveMode() Pool loadPresetLeaveMode()
FrontLogic savePresetLeaveMode() Pool savePresetLeaveMode()
FrontLogic preselectAction(QString) Pool preselectAction(QString)
FrontLogic loadPresetButtonPushed() Pool loadPresetButtonPushed()
FrontLogic savePresetButtonPushed() Pool savePresetButtonPushed()
Bx3Manager connectionStateChanged(bool) Pool connectionStateChanged(bool)
ControlLockFilter lockedWarningAction() Pool lockedWarningAction()
FrontLogic loadPresetNumberButtonPushed(int) Pool loadPresetNumberButtonPushed(int)
FrontLogic savePresetNumberButtonPushed(int) Pool savePresetNumberButtonPushed(int)
UpgradeStateManager upgradeStateChanged(bool,uint8_t) Pool upgradeStateChanged(bool,uint8_t)
Bx3Manager connectionStateChanged(bool) CrosspointManager connectionStateChanged(bool)
FrontLogic connectCrosspoint(QString) CrosspointManager connect(QString)
FrontLogic lockDestination(QString) CrosspointManager lockDestination(QString)
FrontLogic unlockDestination(QString) CrosspointManager unlockDestination(QString)
Bx3Manager connectionStateChanged(bool) UpgradeStateManager connectionStateChanged(bool)
Bx3Manager connectionStateChanged(bool) OperationStateManager connectionStateChanged(bool)
ControlLockFilter wakeUpAction() OperationStateManager wakeUp()
Bx3Manager connectionStateChanged(bool) FrontPanelStateManager connectionStateChanged(bool)
FrontLogic controlLockStatusChanged(bool) FrontPanelStateManager setControlLock(bool)
FrontLogic autotakeModeChanged(bool) FrontPanelStateManager setAutotakeMode(bool)
Bx3Manager connectionStateChanged(bool) FrontLogic connectionStatusChanged(bool)
CrosspointManager connectionChanged(QString) FrontLogic crosspointStatusChanged(QString)
CrosspointManager lockStateChanged(QString) FrontLogic destinationPortStatusChanged(QString)
UpgradeStateManager upgradeStateChanged(bool,uint8_t) FrontLogic upgradeStateChanged(bool,uint8_t)
OperationStateManager operationStateChanged(bool) FrontLogic operationStateChanged(bool)
FrontPanelStateManager controlLockStateChanged(bool) FrontLogic onControlLockStatusChange(bool)
FrontPanelStateManager autotakeModeChanged(bool) FrontLogic onAutotakeModeChange(bool)
ScreenLoadPreset onShowChange(bool) FrontLogic loadPresetMenuShowChange(bool)
ScreenSavePreset onShowChange(bool) FrontLogic savePresetMenuShowChange(bool)
Bx3Manager connectionStateChanged(bool) ControlLockFilter connectionStatusChanged(bool)
UpgradeStateManager upgradeStateChanged(bool,uint8_t) ControlLockFilter upgradeStateChanged(bool,uint8_t)
OperationStateManager operationStateChanged(bool) ControlLockFilter operationStatusChanged(bool)
FrontPanelStateManager controlLockStateChanged(bool) ControlLockFilter lockedStatusChanged(bool))")
            .split(QLatin1Char('\n'));
    QStringList table;
    // The table is read without building any object, so this test needs neither a daemon nor a
    // window. Each row becomes a line in the form of the expected text.
    for (const FrontPanelObjects::Connection& row : FrontPanelObjects::connectionTable()) {
        table.append(
            QStringLiteral("%1 %2 %3 %4")
                .arg(QString::fromLatin1(endName(row.sender)), QString::fromLatin1(row.signal),
                     QString::fromLatin1(endName(row.receiver)), QString::fromLatin1(row.slot)));
    }
    // Comparing the lists checks count, content and order together. The order matters because Qt
    // calls the slots of a signal in the order they were connected.
    EXPECT_EQ(table, expected);
}

// The hint reads the interfaces of the namespace the program runs in: a
// namespace of the test's own, with only loopback and then with a dummy
// interface holding an address.
TEST(AddressHintTest, TheHintFollowsTheProgramsOwnNamespace)
{
    TestNetworkNamespace network;
    ASSERT_TRUE(network.isReady());
    QString hint;
    // The text is fetched inside the namespace but compared outside, so the result is carried out
    // through the captured variable.
    ASSERT_TRUE(network.runInside([&] { hint = Pool::deviceAddressText(); }));
    EXPECT_EQ(hint, QString::fromLatin1(Pool::kNoAddressText));
    // Creating the interface depends on the machine's kernel. Where it fails, the loopback half
    // above has already been checked and only the rest is skipped.
    if (!network.ip({"link", "add", "dummy0", "type", "dummy"})) {
        GTEST_SKIP() << "no dummy interfaces on this machine";
    }
    // The /24 is the prefix length for the interface; the hint must show the bare address,
    // 10.20.30.40.
    ASSERT_TRUE(network.ip({"addr", "add", "10.20.30.40/24", "dev", "dummy0"}));
    ASSERT_TRUE(network.ip({"link", "set", "dummy0", "up"}));
    // Asked again in the same namespace: the text must follow the new address, not repeat the
    // earlier answer.
    ASSERT_TRUE(network.runInside([&] { hint = Pool::deviceAddressText(); }));
    EXPECT_EQ(hint, QStringLiteral("Download log files:\n\thttp://10.20.30.40/support\n"
                                   "Firmware upgrade:\n\thttp://10.20.30.40/firmware"));
}

}  // namespace

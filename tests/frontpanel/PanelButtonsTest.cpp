// The panel as the entry wires it, against the fake daemon: button records
// on the panels' devices go through the lock filter and the front logic to
// the daemon as switching, locking and mode requests, and the daemon's
// states come back as LEDs.
#include "InputDevicesDouble.h"
#include "KeyRecorder.h"
#include "LedBoard.h"
#include "PanelTestSupport.h"
#include "frontpanel/panel/ControlLockFilter.h"
#include "frontpanel/panel/FrontLogic.h"
#include "frontpanel/panel/FrontPanelObjects.h"
#include "frontpanel/panel/PresetManager.h"
#include "frontpanel/panel/VariantManager.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>

namespace {

constexpr int kButtonHoldMs = 150;
// Longer than any test: no press becomes a hold, nor does a selection go,
// however long a busy machine takes between two records.
constexpr int kButtonNeverMs = 600000;

class PanelButtonsTest : public Bx3Test
{
protected:
    void SetUp() override
    {
        Bx3Test::SetUp();
        for (const char* path :
             {"/dev/input/event1", "/dev/input/event3", "/dev/input/event4", "/dev/input/event5"}) {
            devices_.add(path);
        }
        objects_ = std::make_unique<FrontPanelObjects>();
        qApp->installEventFilter(objects_->lockFilter());
        objects_->connectSignals();
        objects_->frontLogic()->createLayout(4);
        // The flashes as shipped; a test that holds a button shortens the
        // hold.
        objects_->frontLogic()->setPeriods(kButtonNeverMs, 100, kButtonNeverMs);
        ASSERT_TRUE(recorder_.takeFocus());
        setPanelLogicValues(daemon_);
        connect();
        // Every first value read, and the presets listed.
        ASSERT_TRUE(
            processEventsUntil([&] { return log_.messages().filter("wire: < }").size() == 10; }));
        takeRequests();
    }
    void TearDown() override
    {
        qApp->removeEventFilter(objects_->lockFilter());
        objects_.reset();
        Bx3Test::TearDown();
    }
    void setValue(const char* path, const char* value)
    {
        daemon_.setValue(QString::fromLatin1(path), QString::fromLatin1(value));
    }
    // The button's record on its panel's device: key 703 + b + 40 p.
    void send(int key, int value)
    {
        const int panel = (key - 704) / 40;
        const std::string path = "/dev/input/event" + std::to_string(panel + 3);
        devices_.sendKey(path, key - 40 * panel, value);
        // Read before the next record, which may come from another panel:
        // the panels are read each on its own.
        EXPECT_TRUE(processEventsUntil([&] { return devices_.isDrained(path); }));
    }
    void press(int key)
    {
        send(key, 1);
        send(key, 0);
    }
    // The requests that reach the daemon next, without signatures.
    QStringList nextRequests(int count)
    {
        EXPECT_TRUE(daemon_.waitForLines(count)) << daemon_.requests().join(", ").toStdString();
        QStringList requests = takeRequests();
        for (QString& request : requests) {
            request = request.mid(request.indexOf(QLatin1Char('#')) + 1);
        }
        return requests;
    }
    ::testing::AssertionResult ledBecomes(int panel, int led, int state)
    {
        if (processEventsUntil([&] { return leds_.state(panel, led) == state; })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "LED " << led << " of panel " << panel << " did not become " << state
               << "; it reads " << leds_.state(panel, led);
    }
    // Whether the LED went on and off again after its first `from` writes.
    // A flash is over after its period whether or not the test looked, so
    // its writes are waited for, not the state between them.
    ::testing::AssertionResult ledFlashes(int panel, int led, int from)
    {
        const QList<int> flash{1, 0};
        if (processEventsUntil([&] { return leds_.history(panel, led).mid(from) == flash; })) {
            return ::testing::AssertionSuccess();
        }
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << "LED " << led << " of panel " << panel << " did not flash; written since:";
        for (int state : leds_.history(panel, led).mid(from)) {
            failure << ' ' << state;
        }
        return failure;
    }

    InputDevicesDouble devices_;
    std::unique_ptr<FrontPanelObjects> objects_;
    KeyRecorder recorder_;
    LedBoard leds_{devices_};
};

TEST_F(PanelButtonsTest, SourceDestinationsAndTakeSwitchTheCrosspoint)
{
    press(705);
    press(763);
    press(784);
    EXPECT_TRUE(ledBecomes(0, 2, 1));
    EXPECT_TRUE(ledBecomes(1, 20, 2));
    EXPECT_TRUE(ledBecomes(2, 1, 2));
    const int takeWrites = leds_.history(0, 33).size();
    press(736);
    EXPECT_EQ(nextRequests(1), QStringList{"CALL /MEDIA/XP/VIDEO:connect(I2:-O4;I2:-O9;)"});
    EXPECT_TRUE(ledFlashes(0, 33, takeWrites));
    EXPECT_EQ(leds_.state(0, 2), 0);
    EXPECT_EQ(leds_.state(1, 20), 0);
    EXPECT_EQ(leds_.state(2, 1), 0);
    // No panel key reached the focused widget.
    EXPECT_TRUE(recorder_.keys.isEmpty());
}

TEST_F(PanelButtonsTest, ALockEditLocksAndUnlocksAndWithoutAChangeSendsNothing)
{
    daemon_.send(QStringLiteral(
        "CHG /MEDIA/XP/VIDEO.DestinationPortStatus=T00;T00;T00;T00;T00;T00;T00;T00;L00;\r\n"));
    ASSERT_TRUE(processEventsUntil([&] { return log_.messages().filter("L00;").size() == 1; }));
    press(743);
    press(743);
    press(736);
    press(743);
    press(761);
    press(784);
    press(736);
    EXPECT_EQ(nextRequests(2), (QStringList{"CALL /MEDIA/XP/VIDEO:lockDestination(O2;)",
                                            "CALL /MEDIA/XP/VIDEO:unlockDestination(O9;)"}));
}

TEST_F(PanelButtonsTest, HoldingTakeTurnsAutotakeOnAndASourceSwitchesAtOnce)
{
    objects_->frontLogic()->setPeriods(kButtonNeverMs, 100, kButtonHoldMs);
    send(736, 1);
    EXPECT_EQ(nextRequests(1), QStringList{"SET /SYS/CECU/LCD.AutoTake=1"});
    send(736, 0);
    daemon_.send(QStringLiteral("CHG /SYS/CECU/LCD.AutoTake=true\r\n"));
    EXPECT_TRUE(ledBecomes(0, 33, 1));
    EXPECT_TRUE(ledBecomes(1, 17, 1));
    press(709);
    EXPECT_EQ(nextRequests(1), QStringList{"CALL /MEDIA/XP/VIDEO:connect(I6:-O1;)"});
    EXPECT_EQ(leds_.state(0, 33), 1);
}

TEST_F(PanelButtonsTest, ALockedPanelWarnsAndOnlyThePanelLockButtonActs)
{
    objects_->frontLogic()->setPeriods(kButtonNeverMs, 100, kButtonHoldMs);
    QSignalSpy warnings(objects_->lockFilter(), &ControlLockFilter::lockedWarningAction);
    daemon_.send(QStringLiteral("CHG /SYS/CECU/LCD.ControlLock=true\r\n"));
    EXPECT_TRUE(ledBecomes(0, 39, 1));
    press(705);
    ASSERT_TRUE(processEventsUntil([&] { return warnings.size() == 2; }));
    send(742, 1);
    // The first request after the warnings is the unlock: the press before
    // sent nothing.
    EXPECT_EQ(nextRequests(1), QStringList{"SET /SYS/CECU/LCD.ControlLock=0"});
    send(742, 0);
    EXPECT_EQ(warnings.size(), 2);
}

TEST_F(PanelButtonsTest, StandbyWakesOnReturnAndADisconnectedPanelIgnoresEverything)
{
    daemon_.send(QStringLiteral("CHG /MANAGEMENT/POWER.Operation=STANDBY\r\n"));
    ASSERT_TRUE(processEventsUntil([&] { return log_.messages().filter("STANDBY").size() == 1; }));
    press(705);
    QTest::keyClick(&recorder_, Qt::Key_Return);
    EXPECT_EQ(nextRequests(1), QStringList{"CALL /MANAGEMENT/POWER:wakeUp()"});
    EXPECT_TRUE(recorder_.keys.isEmpty());

    QSignalSpy warnings(objects_->lockFilter(), &ControlLockFilter::lockedWarningAction);
    daemon_.refuse();
    daemon_.drop();
    ASSERT_TRUE(processEventsUntil([&] { return log_.count("Disonnected.") == 1; }));
    press(705);
    QTest::keyClick(&recorder_, Qt::Key_A);
    // Looks for 50 ms for a key, a warning or an LED, none of which may come.
    QTest::qWait(50);
    EXPECT_TRUE(recorder_.keys.isEmpty());
    EXPECT_EQ(warnings.size(), 0);
    EXPECT_EQ(leds_.state(0, 2), 0);
}

TEST_F(PanelButtonsTest, EncoderDetentsReachTheFocusedWidget)
{
    bxr::InputEventRecord step;
    step.type = bxr::InputEventRecord::kTypeRel;
    step.value = 1;
    bxr::InputEventRecord sync;
    devices_.send("/dev/input/event1", {step, sync});
    ASSERT_TRUE(processEventsUntil([&] { return recorder_.keys.size() == 2; }));
    EXPECT_EQ(recorder_.keys, (QStringList{"press 68", "release 68"}));
}

}  // namespace

TEST_F(PanelButtonsTest, APresetSaveGoesIntoTheButtonsPresetAndCreatesOnlyAMissingOne)
{
    daemon_.setValue(QStringLiteral("/.PartNumber"), QStringLiteral("73402203"), false);
    daemon_.setChildren(QStringLiteral("/MEDIA/PRESET"), {QStringLiteral("Button7")});
    objects_->variants()->connectionStateChanged(true);
    ASSERT_TRUE(processEventsUntil([&] { return objects_->presets()->buttonPresetExists(7); }));
    takeRequests();
    // The save list is shown: source buttons 7 and 8, each with TAKE.
    const struct
    {
        bool save;
        int source;
        const char* request;
    } cases[] = {
        {true, 7, "CALL /MEDIA/PRESET/Button7:save()"},
        {true, 8, "CALL /MEDIA/PRESET:create(Button8,AUDIO,VIDEO)"},
        {false, 7, "CALL /MEDIA/PRESET/Button7:load()"},
    };
    for (const auto& c : cases) {
        if (c.save) {
            objects_->frontLogic()->savePresetMenuShowChange(true);
        } else {
            objects_->frontLogic()->loadPresetMenuShowChange(true);
        }
        press(703 + c.source);
        press(736);
        EXPECT_EQ(nextRequests(1), QStringList{c.request}) << c.source;
    }
}

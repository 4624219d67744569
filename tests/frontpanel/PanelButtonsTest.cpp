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
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>

namespace {

constexpr int kButtonHoldMs = 150;

class PanelButtonsTest : public Bx3Test
{
protected:
    void SetUp() override
    {
        Bx3Test::SetUp();
        for (const char* path :
             {"/dev/input/event1", "/dev/input/event3", "/dev/input/event4", "/dev/input/event5"}) {
            devices.add(path);
        }
        objects = std::make_unique<FrontPanelObjects>();
        qApp->installEventFilter(objects->lockFilter());
        objects->connectSignals();
        objects->frontLogic()->createLayout(4);
        // The holds shortened; the idle time and the flashes as shipped.
        objects->frontLogic()->setPeriods(3000, 100, kButtonHoldMs);
        ASSERT_TRUE(recorder.takeFocus());
        setPanelLogicValues(daemon);
        connect();
        // Every first value read, and the presets listed.
        ASSERT_TRUE(waitUntil([&] { return log.messages().filter("wire: < }").size() == 10; }));
        takeRequests();
    }
    void TearDown() override
    {
        qApp->removeEventFilter(objects->lockFilter());
        objects.reset();
        Bx3Test::TearDown();
    }
    void setValue(const char* path, const char* value)
    {
        daemon.setValue(QString::fromLatin1(path), QString::fromLatin1(value));
    }
    // The button's record on its panel's device: key 703 + b + 40 p.
    void send(int key, int value)
    {
        const int panel = (key - 704) / 40;
        const std::string path = "/dev/input/event" + std::to_string(panel + 3);
        devices.sendKey(path, key - 40 * panel, value);
        // Read before the next record, which may come from another panel:
        // the panels are read each on its own.
        EXPECT_TRUE(waitUntil([&] { return devices.isDrained(path); }));
    }
    void press(int key)
    {
        send(key, 1);
        send(key, 0);
    }
    // The requests that reach the daemon next, without signatures.
    QStringList nextRequests(int count)
    {
        EXPECT_TRUE(daemon.waitForLines(count)) << daemon.requests().join(", ").toStdString();
        QStringList requests = takeRequests();
        for (QString& request : requests) {
            request = request.mid(request.indexOf(QLatin1Char('#')) + 1);
        }
        return requests;
    }
    bool ledBecomes(int panel, int led, int state)
    {
        return waitUntil([&] { return leds.state(panel, led) == state; });
    }

    InputDevicesDouble devices;
    std::unique_ptr<FrontPanelObjects> objects;
    KeyRecorder recorder;
    LedBoard leds{devices};
};

TEST_F(PanelButtonsTest, SourceDestinationsAndTakeSwitchTheCrosspoint)
{
    press(705);
    press(763);
    press(784);
    EXPECT_TRUE(ledBecomes(0, 2, 1));
    EXPECT_TRUE(ledBecomes(1, 20, 2));
    EXPECT_TRUE(ledBecomes(2, 1, 2));
    press(736);
    EXPECT_EQ(nextRequests(1), QStringList{"CALL /MEDIA/XP/VIDEO:connect(I2:-O4;I2:-O9;)"});
    EXPECT_TRUE(ledBecomes(0, 33, 1));
    EXPECT_TRUE(ledBecomes(0, 33, 0));
    EXPECT_EQ(leds.state(0, 2), 0);
    EXPECT_EQ(leds.state(1, 20), 0);
    EXPECT_EQ(leds.state(2, 1), 0);
    // No panel key reached the focused widget.
    EXPECT_TRUE(recorder.keys.isEmpty());
}

TEST_F(PanelButtonsTest, ALockEditLocksAndUnlocksAndWithoutAChangeSendsNothing)
{
    daemon.send(QStringLiteral(
        "CHG /MEDIA/XP/VIDEO.DestinationPortStatus=T00;T00;T00;T00;T00;T00;T00;T00;L00;\r\n"));
    ASSERT_TRUE(waitUntil([&] { return log.messages().filter("L00;").size() == 1; }));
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
    send(736, 1);
    EXPECT_EQ(nextRequests(1), QStringList{"SET /SYS/CECU/LCD.AutoTake=1"});
    send(736, 0);
    daemon.send(QStringLiteral("CHG /SYS/CECU/LCD.AutoTake=true\r\n"));
    EXPECT_TRUE(ledBecomes(0, 33, 1));
    EXPECT_TRUE(ledBecomes(1, 17, 1));
    press(709);
    EXPECT_EQ(nextRequests(1), QStringList{"CALL /MEDIA/XP/VIDEO:connect(I6:-O1;)"});
    EXPECT_EQ(leds.state(0, 33), 1);
}

TEST_F(PanelButtonsTest, ALockedPanelWarnsAndOnlyThePanelLockButtonActs)
{
    QSignalSpy warnings(objects->lockFilter(), &ControlLockFilter::lockedWarningAction);
    daemon.send(QStringLiteral("CHG /SYS/CECU/LCD.ControlLock=true\r\n"));
    EXPECT_TRUE(ledBecomes(0, 39, 1));
    press(705);
    ASSERT_TRUE(waitUntil([&] { return warnings.size() == 2; }));
    send(742, 1);
    // The first request after the warnings is the unlock: the press before
    // sent nothing.
    EXPECT_EQ(nextRequests(1), QStringList{"SET /SYS/CECU/LCD.ControlLock=0"});
    send(742, 0);
    EXPECT_EQ(warnings.size(), 2);
}

TEST_F(PanelButtonsTest, StandbyWakesOnReturnAndADisconnectedPanelIgnoresEverything)
{
    daemon.send(QStringLiteral("CHG /MANAGEMENT/POWER.Operation=STANDBY\r\n"));
    ASSERT_TRUE(waitUntil([&] { return log.messages().filter("STANDBY").size() == 1; }));
    press(705);
    QTest::keyClick(&recorder, Qt::Key_Return);
    EXPECT_EQ(nextRequests(1), QStringList{"CALL /MANAGEMENT/POWER:wakeUp()"});
    EXPECT_TRUE(recorder.keys.isEmpty());

    QSignalSpy warnings(objects->lockFilter(), &ControlLockFilter::lockedWarningAction);
    daemon.refuse();
    daemon.drop();
    ASSERT_TRUE(waitUntil([&] { return log.count("Disonnected.") == 1; }));
    press(705);
    QTest::keyClick(&recorder, Qt::Key_A);
    QTest::qWait(50);
    EXPECT_TRUE(recorder.keys.isEmpty());
    EXPECT_EQ(warnings.size(), 0);
    EXPECT_EQ(leds.state(0, 2), 0);
}

TEST_F(PanelButtonsTest, EncoderDetentsReachTheFocusedWidget)
{
    bxr::InputEventRecord step;
    step.type = bxr::InputEventRecord::kTypeRel;
    step.value = 1;
    bxr::InputEventRecord sync;
    devices.send("/dev/input/event1", {step, sync});
    ASSERT_TRUE(waitUntil([&] { return recorder.keys.size() == 2; }));
    EXPECT_EQ(recorder.keys, (QStringList{"press 68", "release 68"}));
}

}  // namespace

TEST_F(PanelButtonsTest, APresetSaveGoesIntoTheButtonsPresetAndCreatesOnlyAMissingOne)
{
    daemon.setValue(QStringLiteral("/.PartNumber"), QStringLiteral("73402203"), false);
    daemon.setChildren(QStringLiteral("/MEDIA/PRESET"), {QStringLiteral("Button7")});
    objects->variants()->connectionStateChanged(true);
    ASSERT_TRUE(waitUntil([&] { return objects->presets()->buttonPresetExists(7); }));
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
            objects->frontLogic()->savePresetMenuShowChange(true);
        } else {
            objects->frontLogic()->loadPresetMenuShowChange(true);
        }
        press(703 + c.source);
        press(736);
        EXPECT_EQ(nextRequests(1), QStringList{c.request}) << c.source;
    }
}

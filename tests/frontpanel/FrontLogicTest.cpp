// The front logic on the 24-port layout: what the buttons ask of the daemon,
// which LEDs they light, the holds, the timeouts, autotake and preset modes,
// and what the status texts, standby and upgrades do to the panels.
#include "ButtonPanels.h"
#include "InputDevicesDouble.h"
#include "LedBoard.h"
#include "PanelTestSupport.h"
#include "frontpanel/panel/FrontLogic.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <string>

namespace {

// The idle time and the hold as a test that waits for them has them; the
// others never see them, however long a busy machine takes between steps.
constexpr int kIdleMs = 300;
constexpr int kFlashMs = 30;
constexpr int kHoldMs = 80;
constexpr int kNeverMs = 600000;
constexpr int kTake = 736;
constexpr int kLoadPreset = 737;
constexpr int kControlLock = 742;
constexpr int kLock = 743;

// Frame24Layout: sources p0 1-8, p0 17-24, p1 1-8; destinations p1 17-24,
// p2 1-8, p2 17-24.
struct Led
{
    int panel;
    int number;
};
Led sourceLed(int n)
{
    return n <= 8 ? Led{0, n} : n <= 16 ? Led{0, n + 8} : Led{1, n - 16};
}
Led destinationLed(int n)
{
    return n <= 8 ? Led{1, n + 16} : n <= 16 ? Led{2, n - 8} : Led{2, n};
}
int keyOf(Led led)
{
    return 703 + led.number + 40 * led.panel;
}

class FrontLogicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        logic_ = std::make_unique<FrontLogic>(panels_.pointers());
        logic_->createLayout(4);
        logic_->setPeriods(kNeverMs, kFlashMs, kNeverMs);
        record();
    }
    void record()
    {
        FrontLogic* l = logic_.get();
        auto text = [this](const char* name) {
            return [this, name](const QString& value) { said_ << name + (" " + value); };
        };
        auto number = [this](const char* name) {
            return
                [this, name](int value) { said_ << QStringLiteral("%1 %2").arg(name).arg(value); };
        };
        auto flag = [this](const char* name) {
            return
                [this, name](bool value) { said_ << QStringLiteral("%1 %2").arg(name).arg(value); };
        };
        auto plain = [this](const char* name) { return [this, name] { said_ << name; }; };
        QObject::connect(l, &FrontLogic::connectCrosspoint, text("connect"));
        QObject::connect(l, &FrontLogic::lockDestination, text("lock"));
        QObject::connect(l, &FrontLogic::unlockDestination, text("unlock"));
        QObject::connect(l, &FrontLogic::preselectAction, text("preselect"));
        QObject::connect(l, &FrontLogic::controlLockStatusChanged, flag("controlLock"));
        QObject::connect(l, &FrontLogic::autotakeModeChanged, flag("autotake"));
        QObject::connect(l, &FrontLogic::loadPresetButtonPushed, plain("loadPushed"));
        QObject::connect(l, &FrontLogic::savePresetButtonPushed, plain("savePushed"));
        QObject::connect(l, &FrontLogic::loadPresetNumberButtonPushed, number("loadNumber"));
        QObject::connect(l, &FrontLogic::savePresetNumberButtonPushed, number("saveNumber"));
        QObject::connect(l, &FrontLogic::presetLoad, number("presetLoad"));
        QObject::connect(l, &FrontLogic::presetSave, number("presetSave"));
        QObject::connect(l, &FrontLogic::loadPresetLeaveMode, plain("loadLeave"));
        QObject::connect(l, &FrontLogic::savePresetLeaveMode, plain("saveLeave"));
        QObject::connect(l, &FrontLogic::loadPresetTimeout, plain("loadTimeout"));
        QObject::connect(l, &FrontLogic::savePresetTimeout, plain("saveTimeout"));
    }
    void press(int key)
    {
        logic_->buttonEvent(key, true);
        logic_->buttonEvent(key, false);
    }
    void pressSource(int n) { press(keyOf(sourceLed(n))); }
    void pressDestination(int n) { press(keyOf(destinationLed(n))); }
    int source(int n) { return leds_.state(sourceLed(n).panel, sourceLed(n).number); }
    int destination(int n)
    {
        return leds_.state(destinationLed(n).panel, destinationLed(n).number);
    }
    int control(int button) { return leds_.state(0, button); }
    bool allPortsOff()
    {
        for (int n = 1; n <= 24; ++n) {
            if (source(n) != 0 || destination(n) != 0) {
                return false;
            }
        }
        return true;
    }
    // The signals since the last call that match the prefix.
    QStringList take(const QString& prefix = QString())
    {
        QStringList matching = said_.filter(QRegularExpression("^" + prefix));
        said_.clear();
        return matching;
    }

    InputDevicesDouble devices_;
    ButtonPanels panels_{devices_};
    std::unique_ptr<FrontLogic> logic_;
    LedBoard leds_{devices_};
    QStringList said_;
    LogCapture log_;
};

TEST_F(FrontLogicTest, TakeSwitchesTheCollectedDestinationsInOrder)
{
    logic_->crosspointStatusChanged(QStringLiteral("0;0;0;0;I1;0;0;0;"));
    pressSource(3);
    pressDestination(7);
    pressDestination(5);
    EXPECT_EQ(source(3), 1);
    EXPECT_EQ(destination(5), 2);
    EXPECT_EQ(destination(7), 2);
    EXPECT_EQ(take(), (QStringList{"preselect selected source", "preselect selected destination",
                                   "preselect selected destination"}));
    press(kTake);
    EXPECT_EQ(take(), (QStringList{"connect I3:-O5;I3:-O7;", "preselect idle"}));
    EXPECT_EQ(control(33), 1);
    EXPECT_TRUE(allPortsOff());
    EXPECT_TRUE(processEventsUntil([&] { return control(33) == 0; }));
    // Idle again: a destination press shows it.
    pressDestination(5);
    EXPECT_EQ(take(), QStringList{"preselect selected destination"});
    EXPECT_EQ(source(1), 1);
}

// The frame identified: the same frame again changes nothing, not even the
// selection; a frame with four of the layout's ports (the 4-slot frame)
// takes no button of a port beyond them, and a TAKE after one neither
// switches nor flashes; another frame type brings its own layout.
TEST_F(FrontLogicTest, TheFrameServedKeepsThePortButtonsItHasAndNoOther)
{
    logic_->crosspointStatusChanged(QStringLiteral("0;0;0;0;0;0;"));
    pressSource(3);
    logic_->serveFrame(4, 24, 24);
    pressDestination(5);
    press(kTake);
    EXPECT_EQ(take("connect"), QStringList{"connect I3:-O5;"});

    logic_->serveFrame(4, 4, 4);
    logic_->crosspointStatusChanged(QStringLiteral("0;0;0;0;"));
    leds_.poll();
    leds_.takeWrites();
    for (int key : {keyOf(sourceLed(7)), keyOf(destinationLed(5)), kTake}) {
        press(key);
    }
    EXPECT_TRUE(take().isEmpty());
    leds_.poll();
    EXPECT_TRUE(leds_.takeWrites().isEmpty());
    pressSource(2);
    pressDestination(3);
    EXPECT_EQ(source(2), 1);
    EXPECT_EQ(destination(3), 2);
    press(kTake);
    EXPECT_EQ(take("connect"), QStringList{"connect I2:-O3;"});
    EXPECT_EQ(control(33), 1);

    // Frame8Layout: sources p0 1-8, destinations p0 17-24; the 24-port
    // frame's destination 1 (p1 17) is no button of it.
    logic_->serveFrame(1, 8, 8);
    logic_->crosspointStatusChanged(QStringLiteral("0;0;0;0;0;0;0;0;"));
    for (int key : {703 + 2, keyOf(destinationLed(1)), 703 + 16 + 8, kTake}) {
        press(key);
    }
    EXPECT_EQ(take("connect"), QStringList{"connect I2:-O8;"});
}

TEST_F(FrontLogicTest, DestinationPressesToggleAndUndoThePreselection)
{
    logic_->crosspointStatusChanged(QStringLiteral("0;I3;0;0;0;"));
    pressSource(3);
    EXPECT_EQ(destination(2), 1);
    // Source 3 feeds destination 2: pressed, it is disconnected at TAKE.
    pressDestination(2);
    EXPECT_EQ(destination(2), 0);
    EXPECT_EQ(take(),
              (QStringList{"preselect selected source", "preselect deselected destination"}));
    // Pressed twice, destination 5 is back to what feeds it now.
    pressDestination(5);
    pressDestination(5);
    EXPECT_EQ(destination(5), 0);
    press(kTake);
    EXPECT_EQ(take("connect"), QStringList{"connect I3xO2;"});
    pressSource(4);
    pressDestination(6);
    pressDestination(6);
    press(kTake);
    // Nothing to change: the empty text goes out all the same.
    EXPECT_EQ(take("connect"), QStringList{"connect "});
}

TEST_F(FrontLogicTest, TheSelectedSourceAgainPreselectsEveryFreeDestination)
{
    logic_->crosspointStatusChanged(QStringLiteral("I3;0;"));
    logic_->destinationPortStatusChanged(QStringLiteral("T00;L00;T-;"));
    pressSource(3);
    pressSource(3);
    EXPECT_EQ(destination(1), 1);
    EXPECT_EQ(destination(2), 0);
    for (int d = 3; d <= 24; ++d) {
        EXPECT_EQ(destination(d), 2) << d;
    }
    press(kTake);
    QString expected;
    for (int d = 3; d <= 24; ++d) {
        expected += QStringLiteral("I3:-O%1;").arg(d);
    }
    EXPECT_EQ(take("connect"), QStringList{"connect " + expected});
}

TEST_F(FrontLogicTest, ALockedDestinationFlashesTheLockLedAndStaysAsItIs)
{
    logic_->destinationPortStatusChanged(QStringLiteral("T00;T00;T00;T00;U00;"));
    pressSource(1);
    pressDestination(5);
    EXPECT_EQ(control(40), 1);
    EXPECT_EQ(destination(5), 0);
    EXPECT_TRUE(processEventsUntil([&] { return control(40) == 0; }));
    press(kTake);
    EXPECT_EQ(take("connect"), QStringList{"connect "});
}

TEST_F(FrontLogicTest, LockEditLocksThenUnlocksAndSendsNothingWithoutAChange)
{
    logic_->destinationPortStatusChanged(QStringLiteral("T00;T00;T00;T00;T00;L00;"));
    press(kLock);
    EXPECT_EQ(control(40), 2);
    EXPECT_EQ(destination(6), 1);
    pressDestination(4);
    pressDestination(6);
    EXPECT_EQ(destination(4), 2);
    EXPECT_EQ(destination(6), 0);
    press(kTake);
    EXPECT_EQ(take(), (QStringList{"lock O4;", "unlock O6;", "preselect idle"}));
    EXPECT_EQ(control(40), 0);
    press(kLock);
    pressDestination(3);
    pressDestination(3);
    press(kTake);
    EXPECT_EQ(take(), QStringList{"preselect idle"});
}

TEST_F(FrontLogicTest, NoButtonForAWhileDropsTheSelection)
{
    logic_->setPeriods(kIdleMs, kFlashMs, kNeverMs);
    pressSource(3);
    EXPECT_EQ(source(3), 1);
    take();
    ASSERT_TRUE(processEventsUntil([&] { return said_.contains("preselect idle"); }));
    EXPECT_TRUE(allPortsOff());
    take();
    // In a preset mode the screen hears of it; the mode stays until the
    // screen reports that it closed.
    logic_->loadPresetMenuShowChange(true);
    EXPECT_EQ(control(34), 1);
    pressSource(5);
    ASSERT_TRUE(processEventsUntil([&] { return said_.contains("loadTimeout"); }));
    EXPECT_EQ(take(), (QStringList{"loadNumber 5", "preselect selected source", "loadTimeout",
                                   "preselect idle"}));
    EXPECT_EQ(control(34), 1);
}

TEST_F(FrontLogicTest, HoldingTakeOrThePanelLockRequestsTheOtherMode)
{
    logic_->setPeriods(kNeverMs, kFlashMs, kHoldMs);
    pressSource(1);
    pressDestination(1);
    logic_->buttonEvent(kTake, true);
    // The press is a TAKE first.
    EXPECT_EQ(take("connect"), QStringList{"connect I1:-O1;"});
    ASSERT_TRUE(processEventsUntil([&] { return said_.contains("autotake 1"); }));
    logic_->buttonEvent(kTake, false);
    // Released in time: nothing.
    press(kTake);
    press(kControlLock);
    // Looks for three hold times for a hold that must not be seen.
    QTest::qWait(3 * kHoldMs);
    EXPECT_EQ(take("autotake|controlLock"), QStringList{"autotake 1"});
    logic_->buttonEvent(kControlLock, true);
    ASSERT_TRUE(processEventsUntil([&] { return said_.contains("controlLock 1"); }));
    logic_->buttonEvent(kControlLock, false);
    // Only the daemon's report changes the lock, and then the LED.
    logic_->onControlLockStatusChange(true);
    EXPECT_EQ(control(39), 1);
    take();
    logic_->buttonEvent(kControlLock, true);
    ASSERT_TRUE(processEventsUntil([&] { return said_.contains("controlLock 0"); }));
}

TEST_F(FrontLogicTest, AutotakeSwitchesTheSelectedDestinationAtOnce)
{
    logic_->crosspointStatusChanged(QStringLiteral("I2;0;"));
    logic_->onAutotakeModeChange(true);
    EXPECT_EQ(control(33), 1);
    EXPECT_EQ(destination(1), 1);
    EXPECT_EQ(source(2), 1);
    take();
    pressSource(6);
    EXPECT_EQ(take(), QStringList{"connect I6:-O1;"});
    logic_->crosspointStatusChanged(QStringLiteral("I6;0;"));
    EXPECT_EQ(source(6), 1);
    EXPECT_EQ(source(2), 0);
    // The source that feeds it disconnects it.
    pressSource(6);
    EXPECT_EQ(take(), QStringList{"connect I6xO1;"});
    pressDestination(3);
    EXPECT_EQ(destination(3), 1);
    EXPECT_EQ(destination(1), 0);
    logic_->destinationPortStatusChanged(QStringLiteral("T00;T00;L00;"));
    EXPECT_EQ(control(40), 1);
    take();
    pressSource(4);
    EXPECT_TRUE(take("connect").isEmpty());
    press(kLock);
    EXPECT_EQ(take(), QStringList{"unlock O3;"});
    logic_->loadPresetMenuShowChange(true);
    pressSource(3);
    EXPECT_EQ(take(), QStringList{"presetLoad 3"});
    EXPECT_EQ(control(34), 0);
    logic_->onAutotakeModeChange(false);
    EXPECT_EQ(control(33), 0);
    EXPECT_TRUE(allPortsOff());
}

TEST_F(FrontLogicTest, PresetModesTurnSourceButtonsIntoPresetNumbers)
{
    logic_->loadPresetMenuShowChange(true);
    pressSource(5);
    press(kTake);
    EXPECT_EQ(take(), (QStringList{"loadNumber 5", "preselect selected source", "presetLoad 5",
                                   "preselect idle"}));
    EXPECT_EQ(log_.count("Load preset 5"), 1);
    EXPECT_EQ(control(34), 0);
    logic_->savePresetMenuShowChange(true);
    EXPECT_EQ(control(35), 1);
    pressSource(2);
    press(kTake);
    EXPECT_EQ(take("save|preset"), (QStringList{"saveNumber 2", "presetSave 2"}));
    // The preset buttons open and leave their modes.
    press(kLoadPreset);
    EXPECT_EQ(take(), QStringList{"loadPushed"});
    logic_->loadPresetMenuShowChange(true);
    press(kLoadPreset);
    EXPECT_EQ(take(), QStringList{"loadLeave"});
    EXPECT_EQ(control(34), 0);
}

TEST_F(FrontLogicTest, StatusTextsGiveEachDestinationItsSource)
{
    logic_->crosspointStatusChanged(QStringLiteral("0;I12;Ix;I3,I4;"));
    pressDestination(2);
    EXPECT_EQ(source(12), 1);
    pressDestination(4);
    EXPECT_EQ(source(3), 1);
    EXPECT_EQ(source(12), 0);
    pressDestination(3);
    for (int s = 1; s <= 24; ++s) {
        EXPECT_EQ(source(s), 0) << s;
    }
    // A shorter text leaves the rest as it was; an empty part is a part.
    logic_->crosspointStatusChanged(QStringLiteral("I5"));
    pressDestination(2);
    EXPECT_EQ(source(12), 1);
}

TEST_F(FrontLogicTest, StandbyUpgradesAndTheLostConnectionDarkenThePanels)
{
    logic_->onControlLockStatusChange(true);
    pressSource(3);
    take();
    logic_->operationStateChanged(true);
    EXPECT_EQ(control(39), 0);
    EXPECT_TRUE(allPortsOff());
    EXPECT_EQ(take(), QStringList{"preselect idle"});
    logic_->onAutotakeModeChange(true);
    logic_->operationStateChanged(false);
    EXPECT_EQ(control(39), 1);
    EXPECT_EQ(destination(1), 1);
    EXPECT_EQ(control(33), 1);

    logic_->upgradeStateChanged(true, 0);
    EXPECT_EQ(source(1), 2);
    EXPECT_EQ(control(39), 0);
    EXPECT_EQ(control(33), 0);
    logic_->upgradeStateChanged(true, 30);
    for (int s = 1; s <= 24; ++s) {
        EXPECT_EQ(source(s), 1) << s;
    }
    EXPECT_EQ(destination(5), 1);
    EXPECT_EQ(destination(6), 2);
    EXPECT_EQ(destination(7), 0);
    logic_->upgradeStateChanged(false, 30);
    EXPECT_EQ(control(39), 1);
    EXPECT_EQ(destination(6), 0);
    EXPECT_EQ(destination(1), 1);

    logic_->onAutotakeModeChange(false);
    pressSource(3);
    take();
    logic_->connectionStatusChanged(false);
    EXPECT_EQ(take(), QStringList{"preselect idle"});
    EXPECT_EQ(control(39), 0);
    EXPECT_TRUE(allPortsOff());
}

TEST_F(FrontLogicTest, TakeSwitchesOnlyWhatTheOperatorChoseAgainstTheStatusOfThatMoment)
{
    logic_->crosspointStatusChanged(QStringLiteral("I1;0;0;0;0;0;"));
    pressSource(3);
    // Another controller switches destination 1 meanwhile.
    logic_->crosspointStatusChanged(QStringLiteral("I2;0;0;0;0;0;"));
    pressDestination(5);
    pressDestination(6);
    // ... and destination 6 to the chosen source: nothing left to do there.
    logic_->crosspointStatusChanged(QStringLiteral("I2;0;0;0;0;I3;"));
    press(kTake);
    EXPECT_EQ(take("connect"), QStringList{"connect I3:-O5;"});

    // A destination locked since it was chosen is not switched.
    pressSource(4);
    pressDestination(2);
    pressDestination(3);
    logic_->destinationPortStatusChanged(QStringLiteral("T00;L00;T00;"));
    press(kTake);
    EXPECT_EQ(take("connect"), QStringList{"connect I4:-O3;"});
}

TEST_F(FrontLogicTest, ADeselectionDisconnectsOnlyTheSourceItSaw)
{
    logic_->crosspointStatusChanged(QStringLiteral("0;I3;I3;"));
    pressSource(3);
    pressDestination(2);
    pressDestination(3);
    EXPECT_EQ(destination(2), 0);
    // Destination 2 went to source 4 meanwhile: that switch stays.
    logic_->crosspointStatusChanged(QStringLiteral("0;I4;I3;"));
    press(kTake);
    EXPECT_EQ(take("connect"), QStringList{"connect I3xO3;"});
    // Chosen again after the deselection, a destination is left as it is.
    pressSource(3);
    pressDestination(3);
    pressDestination(3);
    EXPECT_EQ(destination(3), 1);
    logic_->crosspointStatusChanged(QStringLiteral("0;I4;I5;"));
    press(kTake);
    EXPECT_EQ(take("connect"), QStringList{"connect "});
}

TEST_F(FrontLogicTest, PreselectingAllLeavesAloneWhatAlreadyCarriedTheSource)
{
    logic_->crosspointStatusChanged(QStringLiteral("I3;I1;"));
    pressSource(3);
    pressSource(3);
    // Destination 1 carried source 3 and leaves it meanwhile; destination
    // 2 comes to it.
    logic_->crosspointStatusChanged(QStringLiteral("I2;I3;"));
    press(kTake);
    QString expected;
    for (int d = 3; d <= 24; ++d) {
        expected += QStringLiteral("I3:-O%1;").arg(d);
    }
    EXPECT_EQ(take("connect"), QStringList{"connect " + expected});
}

TEST_F(FrontLogicTest, AutotakeSwitchesTheOneDestinationAgainstItsStatusOfNow)
{
    logic_->crosspointStatusChanged(QStringLiteral("I2;I2;I2;"));
    logic_->onAutotakeModeChange(true);
    take();
    pressSource(5);
    EXPECT_EQ(take("connect"), QStringList{"connect I5:-O1;"});
    logic_->crosspointStatusChanged(QStringLiteral("I5;I7;I2;"));
    pressSource(5);
    EXPECT_EQ(take("connect"), QStringList{"connect I5xO1;"});
}

// Another controller switches or locks while the operator collects: a TAKE
// changes only the destinations the operator selected, deselected or
// toggled, each against the status of the TAKE's moment. A script's words:
// sN and dN press source or destination N, "lock" and "take" their buttons,
// "xp:<text>" and "lk:<text>" are the daemon's connection and lock status.
TEST_F(FrontLogicTest, ATakeChangesOnlyWhatTheOperatorTouched)
{
    const struct
    {
        const char* script;
        const char* sent;  // the connect text, or the lock and unlock lists
    } cases[] = {
        // Selected, switched to the chosen source by another, deselected:
        // left alone.
        {"xp:0;0;I1; s5 d3 xp:0;0;I5; d3 take", "connect "},
        {"xp:0;0;0; s5 d3 xp:0;0;I5; d3 take", "connect "},
        {"xp:I5;I5;I1;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5; s5 s5 "
         "xp:I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5;I5; d3 take",
         "connect "},
        // Fed by the chosen source when chosen, deselected: disconnected
        // only while the source still feeds it.
        {"xp:0;0;I5; s5 d3 take", "connect I5xO3;"},
        {"xp:0;0;I5; s5 d3 xp:0;0;I1; take", "connect "},
        {"xp:0;0;I5; s5 d3 xp:0;0;I1; xp:0;0;I5; take", "connect I5xO3;"},
        // Deselected and selected again: left alone.
        {"xp:0;0;I5; s5 d3 d3 xp:0;0;I1; take", "connect "},
        {"xp:0;0;I1; s5 d3 d3 d3 xp:0;0;I5; take", "connect "},
        // The lock edit: another controller locks O2 and unlocks O6.
        {"lk:T;T;T;T;T;L; lock d1 lk:T;L;T;T;T;T; take", "lock O1;"},
        {"lk:T;T;T;T;T;L; lock d6 lk:T;L;T;T;T;T; take", ""},
        {"lk:T;T;T;T;T;L; lock d6 take", "unlock O6;"},
        {"lk:T;T;T;T;T;T; lock d4 lk:T;T;T;L;T;T; take", ""},
        {"lk:T;T;T;T;T;T; lock d4 d4 lk:T;T;T;T;T;T; take", ""},
        {"lk:T;T;T;L;T;T; lock d4 d4 d2 lk:T;T;T;T;T;T; take", "lock O2;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        logic_ = std::make_unique<FrontLogic>(panels_.pointers());
        logic_->createLayout(4);
        logic_->setPeriods(kNeverMs, kFlashMs, kNeverMs);
        record();
        for (const QString& word :
             QString::fromLatin1(c.script).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (word.startsWith(QLatin1String("xp:"))) {
                logic_->crosspointStatusChanged(word.mid(3));
            } else if (word.startsWith(QLatin1String("lk:"))) {
                logic_->destinationPortStatusChanged(word.mid(3));
            } else if (word == QLatin1String("take")) {
                press(kTake);
            } else if (word == QLatin1String("lock")) {
                press(kLock);
            } else if (word.startsWith(QLatin1Char('s'))) {
                pressSource(word.mid(1).toInt());
            } else {
                pressDestination(word.mid(1).toInt());
            }
        }
        EXPECT_EQ(take("(connect|lock|unlock) ").join(QLatin1Char(' ')),
                  QString::fromLatin1(c.sent));
    }
}

// Keys pressed before the first status, and status texts that do not fit
// the frame: the panel keeps what it can read, and a TAKE switches only what
// was chosen.
TEST_F(FrontLogicTest, StatusTextsOfAnyShapeNeverAddASwitch)
{
    const struct
    {
        const char* before;  // nullptr: no status yet
        const char* between;
        const char* sent;
    } cases[] = {
        {nullptr, "I1;I1;I1;I1;I1;I1;", "I3:-O5;"},
        {"I1;I1;I1;I1;I1;I1;", "I2", "I3:-O5;"},
        {"I1;", "I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;I2;",
         "I3:-O5;"},
        {"I1;I1;", "Ix;abc;I;;;", "I3:-O5;"},
        {"I1;I1;", "", "I3:-O5;"},
        {"I1;I1;", ";;;;;;;;;;;", "I3:-O5;"},
        {"I1;I1;", "I99999999999;I-4;\xc3\xa4;", "I3:-O5;"},
        {"I1;I1;", "0;0;0;0;I3;", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.between);
        logic_ = std::make_unique<FrontLogic>(panels_.pointers());
        logic_->createLayout(4);
        record();
        if (c.before != nullptr) {
            logic_->crosspointStatusChanged(QString::fromUtf8(c.before));
        }
        pressSource(3);
        logic_->crosspointStatusChanged(QString::fromUtf8(c.between));
        pressDestination(5);
        logic_->destinationPortStatusChanged(QString::fromUtf8(c.between));
        press(kTake);
        EXPECT_EQ(take("connect"), QStringList{"connect " + QString::fromLatin1(c.sent)});
    }
}

}  // namespace

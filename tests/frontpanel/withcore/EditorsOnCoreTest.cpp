// The editors in this process against the real daemon on the simulated
// chassis, reached through the bridge to its BX3 port: a brightness step
// reaches the backlight, a time Save the clock.
#include "ScreenOnCoreTest.h"
#include "frontpanel/panel/FrontPanelStateManager.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/protocol/PropertyTable.h"
#include "frontpanel/screens/ScreenData.h"
#include "frontpanel/screens/ScreenSetTime.h"
#include "frontpanel/screens/ScreenSlider.h"
#include "frontpanel/widgets/ItemSlider.h"
#include "frontpanel/widgets/NavigationManager.h"

#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test lays one editor over the System Settings menu, waits until the daemon's value shows in
// it, types encoder keys and then looks for the result among the transactions the simulated
// chassis recorded. Replies are handled by this process's event loop, so the waits run through
// processEventsUntil.
const std::string kBacklight = "sysfs /sys/class/backlight/backlight/brightness ";

class EditorsOnCoreTest : public ScreenOnCoreTest
{
protected:
    void SetUp() override
    {
        ScreenOnCoreTest::SetUp();
        root_ = openRootMenu(QStringLiteral("System Settings"));
    }
    // Gives the newest matching transaction, or an empty string when there is none yet, so a poll
    // can compare it before the first write.
    std::string lastTransaction(const std::string& prefix) const
    {
        const std::vector<std::string> lines = core_.transactions(prefix);
        return lines.empty() ? std::string() : lines.back();
    }

    ScreenData* root_ = nullptr;
};

}  // namespace

TEST_F(EditorsOnCoreTest, ABrightnessStepDownReachesTheBacklightAndSurvivesARestart)
{
    FrontPanelStateManager panelState;
    QObject::connect(Bx3Manager::instance(), &Bx3Manager::connectionStateChanged, &panelState,
                     &FrontPanelStateManager::connectionStateChanged);
    // Called by hand because the signal was connected just above, and a link already up would not
    // announce itself again.
    panelState.connectionStateChanged(true);
    ScreenSlider slider(display_.get());
    slider.setTitle(QStringLiteral("Display Brightness"));
    slider.setProperty(&propLcdBrightness);
    slider.configure({{"MinValue", "0"}, {"MaxValue", "10"}, {"StepSize", "1"}});
    open(&slider);
    // The step is relative, so the daemon's value must be in before the key: 10 less one step of 1
    // gives the 9 expected below.
    ASSERT_TRUE(processEventsUntil([&] { return slider.valueText() == QLatin1String("10 "); }))
        << slider.valueText().toStdString();

    pressKeys(QStringLiteral("A"));
    ASSERT_TRUE(processEventsUntil([&] { return slider.valueText() == QLatin1String("9 "); }))
        << slider.valueText().toStdString();
    EXPECT_EQ(slider.bar()->value(), 9);
    // One slider unit is ten on the backlight, so 9 is written as 90. The write may come after the
    // new text shows, hence the wait.
    EXPECT_TRUE(processEventsUntil([&] {
        return lastTransaction(kBacklight) == kBacklight + "90";
    })) << lastTransaction(kBacklight);
    pressKeys(QStringLiteral("Escape"));
    EXPECT_EQ(top(), root_);

    // The slider keeps the node open; after a restart of core the panel's
    // state manager still hears of the lock, which a controller sets.
    const QString autoTake = QStringLiteral("wire: < pw /SYS/CECU/LCD.AutoTake=");
    // Counted before the restart, so an answer from the first connection cannot pass for the
    // renewed one.
    const int autoTakeAnswers = log_.messages().filter(autoTake).size();
    // Must exist before the daemon stops, to record the link's changes from the start.
    QSignalSpy changes(Bx3Manager::instance(), &Bx3Manager::connectionStateChanged);
    ASSERT_EQ(core_.terminate(), 0);
    ASSERT_TRUE(core_.start());
    ASSERT_TRUE(core_.waitForPort()) << core_.output();
    ASSERT_TRUE(processEventsUntil([&] { return reconnected(changes); }));
    // Its subscription renewed: the answer to its own read has come.
    ASSERT_TRUE(processEventsUntil(
        [&] { return log_.messages().filter(autoTake).size() > autoTakeAnswers; }));
    // Created only after the renewal, so what it records comes later than the state read on
    // reconnecting.
    QSignalSpy locked(&panelState, &FrontPanelStateManager::controlLockStateChanged);
    std::unique_ptr<TcpTestPeer> controller = core_.connect();
    ASSERT_TRUE(controller->isConnected());
    ASSERT_TRUE(controller->send("SET /SYS/CECU/LCD.ControlLock=true\r\n"));
    EXPECT_EQ(controller->receiveUntil("\n"), "pw /SYS/CECU/LCD.ControlLock=true\r\n");
    ASSERT_TRUE(processEventsUntil([&] { return !locked.isEmpty(); }));
    EXPECT_EQ(locked.last().first().toBool(), true);
    EXPECT_TRUE(log_.messages().contains("wire: < CHG /SYS/CECU/LCD.ControlLock=true"));
}

TEST_F(EditorsOnCoreTest, ATimeSaveSetsTheClock)
{
    ScreenSetTime time(display_.get());
    time.setTitle(QStringLiteral("Time"));
    time.setProperty(&propCurrentTime);
    open(&time);
    // The fields from the answer, the date from a notification.
    ASSERT_TRUE(processEventsUntil(
        [&] { return !time.keptHalf().isEmpty() && !time.shownTexts().at(2).isEmpty(); }));
    pressKeys(QStringLiteral("Return D Return D D D"));
    // Read before the Return that closes the editor. Date and fields join to a form like
    // 2024-05-06T07:08:09.
    const QString written = time.keptHalf() + QLatin1Char('T') + time.shownTexts().join(':');
    pressKeys(QStringLiteral("Return"));
    EXPECT_EQ(top(), root_);

    QDateTime when = QDateTime::fromString(written, Qt::ISODate);
    // The parsed text has no zone and counts as local time. This keeps its digits and reads them
    // as UTC; otherwise the seconds would be off by the machine's offset.
    when.setTimeSpec(Qt::UTC);
    ASSERT_TRUE(when.isValid()) << written.toStdString();
    // The closing space ends the number, so 60 does not match 600.
    const std::string set = "clock set " + std::to_string(when.toSecsSinceEpoch()) + " ";
    ASSERT_TRUE(processEventsUntil([&] { return !core_.transactions("clock set ").empty(); }));
    EXPECT_EQ(lastTransaction("clock set ").compare(0, set.size(), set), 0)
        << lastTransaction("clock set ") << " for " << written.toStdString();
}

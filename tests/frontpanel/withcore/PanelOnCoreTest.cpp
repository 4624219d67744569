// The whole panel in this process, as the entry builds it, against the real
// daemon on the simulated chassis, while a second controller works the same
// crosspoint and a board is updated: what the buttons send, what the LCD
// covers, and what the panel keeps to itself.
#include "e2e/BoardTransfers.h"
#include "e2e/Bx3Client.h"
#include "e2e/ChassisControl.h"
#include "e2e/CoreProcess.h"
#include "frontpanel/InputDevicesDouble.h"
#include "frontpanel/PanelTestSupport.h"
#include "frontpanel/panel/ControlLockFilter.h"
#include "frontpanel/panel/FrontLogic.h"
#include "frontpanel/panel/FrontPanelObjects.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/screens/Pool.h"
#include "frontpanel/screens/ScreenLoadPreset.h"
#include "frontpanel/screens/ScreenRoot.h"
#include "frontpanel/screens/ScreenSavePreset.h"
#include "frontpanel/screens/ScreenWarning.h"
#include "frontpanel/widgets/DrawnTexts.h"
#include "frontpanel/widgets/NavigationManager.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Named: the test files of this folder share a translation unit.
namespace panel_on_core {

// Keys of the 24-port frame: sources 1-8 on panel 0, destinations 1-8 on
// panel 1 from its 17th button, 9-16 on panel 2 from its first, 17-24 from
// its 17th.
constexpr int kTake = 736;
constexpr int kSavePreset = 738;
constexpr int kLock = 743;
int sourceKey(int n)
{
    return 703 + n;
}
int destinationKey(int n)
{
    return n <= 8 ? 759 + n : n <= 16 ? 775 + n : 783 + n;
}

constexpr int kNeverMs = 600000;
constexpr int kFlashMs = 100;

// A board comes up in seconds; an update restarts it twice and sends its
// images.
constexpr int kBoardPatienceMs = 60000;
constexpr int kUpdatePatienceMs = 180000;

const QString kSent = QStringLiteral("wire: > ");
const QString kReceived = QStringLiteral("wire: < ");

// Item d (from 1) of "<d1>;<d2>;..." in a DestinationConnectionStatus answer.
std::string feedOf(const std::string& answer, int d)
{
    size_t start = answer.find('=');
    for (int i = 1; i < d && start != std::string::npos; ++i) {
        start = answer.find(';', start + 1);
    }
    if (start == std::string::npos) {
        return std::string();
    }
    const size_t end = answer.find(';', start + 1);
    return answer.substr(start + 1, end == std::string::npos ? end : end - start - 1);
}

class PanelOnCoreTest : public Bx3Test
{
protected:
    void SetUp() override
    {
        Bx3Test::SetUp();
        NavigationManager::instance()->reset();
        for (const char* path :
             {"/dev/input/event1", "/dev/input/event3", "/dev/input/event4", "/dev/input/event5"}) {
            devices_.add(path);
        }
        objects_ = std::make_unique<FrontPanelObjects>();
        pool_ = Pool::instance();
        QApplication::setActiveWindow(pool_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(pool_));
        qApp->installEventFilter(objects_->lockFilter());
        pool_->createScreens();
        ASSERT_EQ(objects_->connectSignals({pool_, screenLoadPreset, screenSavePreset}), 43);
        objects_->frontLogic()->createLayout(4);
        // However long a busy machine takes between two keys, the selection
        // stays and no press becomes a hold.
        objects_->frontLogic()->setPeriods(kNeverMs, kFlashMs, kNeverMs);
        // The daemon alone answers at 127.0.0.1:6107 from now on.
        daemon_.refuse();
    }
    void TearDown() override
    {
        qApp->removeEventFilter(objects_->lockFilter());
        Pool::destroyInstance();
        objects_.reset();
        NavigationManager::instance()->reset();
        Bx3Test::TearDown();
    }

    // The daemon with these arguments, a controller on it, and the panel
    // connected with its main menu up.
    void startCoreAndPanel(const std::vector<std::string>& arguments)
    {
        ASSERT_TRUE(core_.startWith(arguments));
        ASSERT_TRUE(core_.waitForPort()) << core_.output();
        controller_ = std::make_unique<Bx3Client>(core_.connect());
        ASSERT_TRUE(controller_->isConnected());
        ASSERT_TRUE(core_.bridgeBx3Port());
        connect();
        ASSERT_TRUE(shows(pool_->rootMenu())) << topTexts().join(" | ").toStdString();
        ASSERT_TRUE(heard(QStringLiteral("pr /MEDIA/XP/VIDEO.DestinationConnectionStatus=")));
    }
    ChassisControl chassis() const { return ChassisControl(core_.sandbox()); }

    static Screen* top() { return NavigationManager::instance()->topScreen(); }
    static QStringList topTexts() { return drawnTexts(top()); }
    // Until the screen is on top and has ended its slide.
    static bool shows(const Screen* screen, int timeoutMs = kTestWaitMs)
    {
        return processEventsUntil(
            [screen] {
                return top() == screen &&
                       screen->slideAnimation()->state() == QAbstractAnimation::Stopped;
            },
            timeoutMs);
    }
    // The button's record on its panel's device, read by the panel.
    void pressButton(int key)
    {
        const int panel = (key - 704) / 40;
        const std::string path = "/dev/input/event" + std::to_string(panel + 3);
        for (int value : {1, 0}) {
            devices_.sendKey(path, key - 40 * panel, value);
            ASSERT_TRUE(processEventsUntil([&] { return devices_.isDrained(path); }));
        }
        QCoreApplication::processEvents();
    }
    // The lines the panel sent, signatures taken off.
    QStringList sentLines() const
    {
        QStringList lines;
        for (const QString& message : log_.messages()) {
            if (message.startsWith(kSent)) {
                lines.append(message.mid(kSent.size()));
            }
        }
        return withoutSignatures(lines);
    }
    QStringList switchesSent() const
    {
        return sentLines().filter(QStringLiteral("CALL /MEDIA/XP/VIDEO:connect("));
    }
    QStringList locksSent() const
    {
        return sentLines().filter(
            QRegularExpression(QStringLiteral("^CALL /MEDIA/XP/VIDEO:(un)?lock")));
    }
    // Another controller's call, and the panel's hearing of the status it
    // leaves: exactly the line of the value the controller reads then.
    void behindThePanel(const std::string& call, const std::string& status)
    {
        const std::string method = call.substr(0, call.find('('));
        ASSERT_EQ(controller_->ask("CALL /MEDIA/XP/VIDEO:" + call),
                  "mO /MEDIA/XP/VIDEO:" + method + "=OK");
        const std::string answer = controller_->ask("GET /MEDIA/XP/VIDEO." + status);
        const QString line = kReceived + QStringLiteral("CHG ") +
                             QString::fromStdString(answer.substr(answer.find(' ') + 1));
        ASSERT_TRUE(processEventsUntil([&] { return log_.messages().contains(line); }))
            << line.toStdString();
    }
    // Until the panel has handled a line from the daemon that starts so.
    bool heard(const QString& start, int timeoutMs = kTestWaitMs)
    {
        return processEventsUntil(
            [&] {
                for (const QString& message : log_.messages()) {
                    if (message.startsWith(kReceived + start)) {
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
    }
    // Until the controller's read gives the answer, the panel's events
    // running meanwhile.
    bool daemonAnswers(const std::string& request, const std::string& answer, int timeoutMs)
    {
        return processEventsUntil([&] { return controller_->ask(request) == answer; }, timeoutMs);
    }
    std::string connections()
    {
        return controller_->ask("GET /MEDIA/XP/VIDEO.DestinationConnectionStatus");
    }

    CoreProcess core_;
    std::unique_ptr<Bx3Client> controller_;
    InputDevicesDouble devices_;
    std::unique_ptr<FrontPanelObjects> objects_;
    Pool* pool_ = nullptr;
};

TEST_F(PanelOnCoreTest, ATakeLeavesTheSwitchOfAnotherControllerAsItIs)
{
    ASSERT_NO_FATAL_FAILURE(startCoreAndPanel(core_.defaultArguments()));
    EXPECT_EQ(controller_->ask("CALL /MEDIA/XP/VIDEO:switch(I1:O1)"),
              "mO /MEDIA/XP/VIDEO:switch=OK");
    ASSERT_TRUE(heard(QStringLiteral("CHG /MEDIA/XP/VIDEO.DestinationConnectionStatus=I1;")));

    pressButton(sourceKey(3));
    // Meanwhile another controller switches output 1, and the panel hears.
    EXPECT_EQ(controller_->ask("CALL /MEDIA/XP/VIDEO:switch(I2:O1)"),
              "mO /MEDIA/XP/VIDEO:switch=OK");
    ASSERT_TRUE(heard(QStringLiteral("CHG /MEDIA/XP/VIDEO.DestinationConnectionStatus=I2;")));
    pressButton(destinationKey(5));
    pressButton(kTake);

    ASSERT_TRUE(processEventsUntil([&] { return !switchesSent().isEmpty(); }))
        << sentLines().join(" | ").toStdString();
    EXPECT_EQ(switchesSent(), QStringList{"CALL /MEDIA/XP/VIDEO:connect(I3:-O5;)"});
    ASSERT_TRUE(processEventsUntil([&] { return feedOf(connections(), 5) == "I3"; }))
        << connections();
    EXPECT_EQ(feedOf(connections(), 1), "I2");
}

// O13 carries I1; the operator chooses I5 and selects O13, another
// controller switches O13 to I5, and the operator deselects O13: left
// alone, O13 stays with I5.
TEST_F(PanelOnCoreTest, ADeselectionLeavesAloneWhatAnotherControllerSwitchedMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(startCoreAndPanel(core_.defaultArguments()));
    ASSERT_NO_FATAL_FAILURE(behindThePanel("switch(I1:O13)", "DestinationConnectionStatus"));
    pressButton(sourceKey(5));
    pressButton(destinationKey(13));
    ASSERT_NO_FATAL_FAILURE(behindThePanel("switch(I5:O13)", "DestinationConnectionStatus"));
    pressButton(destinationKey(13));
    pressButton(kTake);

    ASSERT_TRUE(heard(QStringLiteral("mO /MEDIA/XP/VIDEO:connect=")))
        << sentLines().join(" | ").toStdString();
    EXPECT_EQ(switchesSent(), QStringList{"CALL /MEDIA/XP/VIDEO:connect()"});
    EXPECT_EQ(feedOf(connections(), 13), "I5");
}

// The operator toggles O11's lock; meanwhile another controller locks O12
// and unlocks O6: the TAKE locks O11 and nothing else.
TEST_F(PanelOnCoreTest, ALockTakeLeavesAloneTheLocksAnotherControllerChangedMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(startCoreAndPanel(core_.defaultArguments()));
    ASSERT_NO_FATAL_FAILURE(behindThePanel("lockDestination(O6;)", "DestinationPortStatus"));
    pressButton(kLock);
    pressButton(destinationKey(11));
    ASSERT_NO_FATAL_FAILURE(behindThePanel("lockDestination(O12;)", "DestinationPortStatus"));
    ASSERT_NO_FATAL_FAILURE(behindThePanel("unlockDestination(O6;)", "DestinationPortStatus"));
    pressButton(kTake);

    ASSERT_TRUE(heard(QStringLiteral("mO /MEDIA/XP/VIDEO:lockDestination=")))
        << sentLines().join(" | ").toStdString();
    EXPECT_EQ(locksSent(), QStringList{"CALL /MEDIA/XP/VIDEO:lockDestination(O11;)"});
    const std::string status = controller_->ask("GET /MEDIA/XP/VIDEO.DestinationPortStatus");
    const auto locked = [&](int d) {
        return QString::fromStdString(feedOf(status, d)).contains(QRegularExpression("^[LU]"));
    };
    EXPECT_FALSE(locked(6)) << status;
    EXPECT_TRUE(locked(11)) << status;
    EXPECT_TRUE(locked(12)) << status;
}

// The simulated frame's part number has no preset buttons: a source in save
// mode asks nothing, and the TAKE that ends the mode sends no preset call.
TEST_F(PanelOnCoreTest, WithoutPresetButtonsSaveModeAsksAndSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(startCoreAndPanel(core_.defaultArguments()));
    pressButton(kSavePreset);
    ASSERT_TRUE(shows(screenSavePreset)) << topTexts().join(" | ").toStdString();
    pressButton(sourceKey(2));
    EXPECT_EQ(top(), screenSavePreset) << topTexts().join(" | ").toStdString();
    const int before = sentLines().size();
    pressButton(kTake);
    EXPECT_TRUE(shows(pool_->rootMenu()));
    // The TAKE's requests went out while its key was handled.
    EXPECT_TRUE(sentLines().mid(before).filter(QStringLiteral("PRESET")).isEmpty())
        << sentLines().mid(before).join(" | ").toStdString();
    EXPECT_EQ(log_.count(QStringLiteral("No preset button 2 on this frame: nothing saved")), 1);
}

TEST_F(PanelOnCoreTest, ABoardUpdateCoversTheLcdAndHoldsTheKeysUntilItEnds)
{
    const std::string reason = whyBoardTransfersCannotRun();
    if (!reason.empty()) {
        GTEST_SKIP() << reason;
    }
    // At the table's addresses, where the update engine reaches the board.
    std::vector<std::string> arguments = core_.defaultArguments();
    arguments.erase(std::remove(arguments.begin(), arguments.end(), "--boardemu"), arguments.end());
    ASSERT_NO_FATAL_FAILURE(startCoreAndPanel(arguments));
    ASSERT_EQ(chassis().send("seat IB1 IB"), "ok");
    ASSERT_TRUE(
        daemonAnswers("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational", kBoardPatienceMs))
        << controller_->ask("GET /SYS/IB1.Status");
    // A board coming up is not settled either: the cover comes and goes.
    ASSERT_TRUE(daemonAnswers("GET /SYS/UPDATE.BoardUpdateInProgress",
                              "pr /SYS/UPDATE.BoardUpdateInProgress=false", kBoardPatienceMs));
    ASSERT_TRUE(shows(pool_->rootMenu()));

    EXPECT_EQ(controller_->ask("CALL /SYS/IB1/DEBUG:updateFirmware()"),
              "mO /SYS/IB1/DEBUG:updateFirmware=");
    ASSERT_TRUE(shows(pool_->upgradingScreen(), kBoardPatienceMs))
        << topTexts().join(" | ").toStdString();
    EXPECT_EQ(topTexts(), QStringList({"UPGRADING BOARDS...", "Please wait..."}));
    // Each record was read and its key handled at once: a TAKE that came
    // through would have sent its switch by now.
    for (int key : {sourceKey(1), destinationKey(1), kTake}) {
        pressButton(key);
    }
    EXPECT_TRUE(switchesSent().isEmpty()) << sentLines().join(" | ").toStdString();

    ASSERT_TRUE(
        processEventsUntil([&] { return top() != pool_->upgradingScreen(); }, kUpdatePatienceMs))
        << controller_->ask("GET /SYS/IB1/UPDATE.StepStatusMessage");
    EXPECT_EQ(controller_->ask("GET /SYS/IB1/UPDATE.StepState"),
              "pr /SYS/IB1/UPDATE.StepState=Success");
    ASSERT_TRUE(shows(pool_->rootMenu()));
    for (int key : {sourceKey(1), destinationKey(1), kTake}) {
        pressButton(key);
    }
    ASSERT_TRUE(processEventsUntil([&] { return !switchesSent().isEmpty(); }))
        << sentLines().join(" | ").toStdString();
    EXPECT_EQ(switchesSent(), QStringList{"CALL /MEDIA/XP/VIDEO:connect(I1:-O1;)"});
}

TEST_F(PanelOnCoreTest, PathsTheDaemonDoesNotServeLeaveThePanelQuiet)
{
    ASSERT_NO_FATAL_FAILURE(startCoreAndPanel(core_.defaultArguments()));
    // The daemon refuses the power and bootloader nodes; the panel asked
    // for them on connecting.
    ASSERT_TRUE(heard(QStringLiteral("nE /MANAGEMENT/POWER ")));
    ASSERT_TRUE(heard(QStringLiteral("pE /MANAGEMENT/POWER.Operation ")));
    ASSERT_TRUE(heard(QStringLiteral("nE /MANAGEMENT/BOOTLOADER ")));
    ASSERT_TRUE(heard(QStringLiteral("pE /MANAGEMENT/BOOTLOADER.Progress ")));
    // LCD messages come only as changes of a node the daemon has.
    EXPECT_TRUE(sentLines().filter(QStringLiteral("LCD.Message")).isEmpty());
    // The refusals show nowhere but on the wire's own debug lines.
    for (const QString& message : log_.messages()) {
        if (message.startsWith(QStringLiteral("wire: "))) {
            continue;
        }
        EXPECT_FALSE(message.contains(QStringLiteral("/MANAGEMENT/")) ||
                     message.contains(QStringLiteral("Message")))
            << message.toStdString();
    }
    EXPECT_EQ(top(), pool_->rootMenu());
    // Keys still work: the panel is neither in standby nor upgrading.
    for (int key : {sourceKey(2), destinationKey(2), kTake}) {
        pressButton(key);
    }
    EXPECT_TRUE(processEventsUntil([&] { return !switchesSent().isEmpty(); }));
}

}  // namespace panel_on_core

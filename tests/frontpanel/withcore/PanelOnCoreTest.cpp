// The whole panel in this process, as the entry builds it, against the real
// daemon on the simulated chassis, while a second controller works the same
// crosspoint and a board is updated: what the buttons send, what the LCD
// covers, and what the panel keeps to itself.
#include "e2e/BoardTransfers.h"
#include "e2e/Bx3Client.h"
#include "e2e/ChassisControl.h"
#include "e2e/CoreProcess.h"
#include "frontpanel/InputDevicesDouble.h"
#include "frontpanel/LedBoard.h"
#include "frontpanel/PanelTestSupport.h"
#include "frontpanel/panel/ControlLockFilter.h"
#include "frontpanel/panel/FocusedKeyPoster.h"
#include "frontpanel/panel/FrontLogic.h"
#include "frontpanel/panel/FrontPanelObjects.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/screens/Pool.h"
#include "frontpanel/screens/ScreenBoardsHealth.h"
#include "frontpanel/screens/ScreenConfirmLoadPreset.h"
#include "frontpanel/screens/ScreenHealth.h"
#include "frontpanel/screens/ScreenLoadPreset.h"
#include "frontpanel/screens/ScreenRoot.h"
#include "frontpanel/screens/ScreenSavePreset.h"
#include "frontpanel/screens/ScreenWarning.h"
#include "frontpanel/widgets/DataLine.h"
#include "frontpanel/widgets/DataLinePreset.h"
#include "frontpanel/widgets/DrawnTexts.h"
#include "frontpanel/widgets/ItemLabel.h"
#include "frontpanel/widgets/MyScroll.h"
#include "frontpanel/widgets/NavigationManager.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QElapsedTimer>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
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
    explicit PanelOnCoreTest(std::string program = ZARN_CORE_PATH) : core_(std::move(program)) {}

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
    // The encoder's keys as the screen tests name them ("D" the next row,
    // "A" the one before, "Return", "Escape"), each handed to the widget
    // with the focus.
    static void pressKeys(const QString& keys)
    {
        for (const QString& name : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const int key = name == QLatin1String("Return") ? Qt::Key_Return
                            : name == QLatin1String("Escape")
                                ? Qt::Key_Escape
                                : Qt::Key_A + (name.at(0).unicode() - 'A');
            postKeyToFocus(QEvent::KeyPress, key);
            postKeyToFocus(QEvent::KeyRelease, key);
            QCoreApplication::processEvents();
        }
    }
    ScreenHealth* health() const
    {
        for (const DataLine* row : pool_->rootMenu()->rows()) {
            if (row->caption->text() == QLatin1String("Health")) {
                return qobject_cast<ScreenHealth*>(row->target);
            }
        }
        return nullptr;
    }
    static QStringList captions(const ScreenData& screen)
    {
        QStringList texts;
        for (const DataLine* row : screen.rows()) {
            texts.append(row->caption->text());
        }
        return texts;
    }
    // Until the screen of that title is on top, its slide ended.
    static bool showsTitled(const QString& title, int timeoutMs = kTestWaitMs)
    {
        return processEventsUntil(
            [&title] {
                return top() != nullptr && top()->title() == title &&
                       top()->slideAnimation()->state() == QAbstractAnimation::Stopped;
            },
            timeoutMs);
    }
    // The top screen is the one the operator sees and works: shown, and the
    // widget with the keys is on it.
    static bool holdsTheKeys(const Screen* screen)
    {
        const QWidget* focus = QApplication::focusWidget();
        return top() == screen && screen->isVisible() && focus != nullptr &&
               (focus == screen || screen->isAncestorOf(focus));
    }

    CoreProcess core_;
    std::unique_ptr<Bx3Client> controller_;
    InputDevicesDouble devices_;
    LedBoard leds_{devices_};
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

// Health, IO Boards, OB1's page, and OB1 closes its connection (the daemon
// connects it again within a second); then IB2's page, and IB2 is pulled.
// Each time the page goes, the IO Boards list is on top again, shown and
// with the keys: the encoder's next key opens the marked board's page, and
// the buttons switch.
TEST_F(PanelOnCoreTest, ABoardPageThatGoesAwayLeavesIoBoardsOnTopWithEveryKeyWorking)
{
    ASSERT_NO_FATAL_FAILURE(startCoreAndPanel(core_.defaultArguments()));
    ASSERT_EQ(chassis().send("seat IB2 IB"), "ok");
    ASSERT_EQ(chassis().send("seat OB1 OB"), "ok");
    ScreenHealth* frame = health();
    ASSERT_NE(frame, nullptr);
    ScreenBoardsHealth* boards = frame->ioBoards();
    pressKeys(QStringLiteral("D D D D D Return"));
    ASSERT_TRUE(shows(frame)) << topTexts().join(" | ").toStdString();
    pressKeys(QStringLiteral("D D D D Return"));
    ASSERT_TRUE(shows(boards)) << topTexts().join(" | ").toStdString();
    const QStringList both = {"IB2", "OB1"};
    ASSERT_TRUE(processEventsUntil([&] { return captions(*boards) == both; }, kBoardPatienceMs))
        << captions(*boards).join(' ').toStdString();
    pressKeys(QStringLiteral("D Return"));
    ASSERT_TRUE(showsTitled(QStringLiteral("OB1"))) << topTexts().join(" | ").toStdString();

    ASSERT_EQ(chassis().send("board OB1 close"), "ok");
    ASSERT_TRUE(shows(boards, kBoardPatienceMs)) << topTexts().join(" | ").toStdString();
    EXPECT_TRUE(holdsTheKeys(boards));
    EXPECT_EQ(topTexts().value(0), QStringLiteral("IO BOARDS"));
    EXPECT_TRUE(topTexts().contains(QStringLiteral("IB2"))) << topTexts().join(" | ").toStdString();
    // The mark went to IB2 with OB1's row, and stays there when OB1 is back.
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(showsTitled(QStringLiteral("IB2"))) << topTexts().join(" | ").toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return captions(*boards) == both; }, kBoardPatienceMs))
        << captions(*boards).join(' ').toStdString();

    ASSERT_EQ(chassis().send("unseat IB2"), "ok");
    ASSERT_TRUE(shows(boards, kBoardPatienceMs)) << topTexts().join(" | ").toStdString();
    EXPECT_TRUE(holdsTheKeys(boards));
    EXPECT_EQ(captions(*boards), QStringList{"OB1"});
    EXPECT_TRUE(topTexts().contains(QStringLiteral("OB1"))) << topTexts().join(" | ").toStdString();
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(showsTitled(QStringLiteral("OB1"))) << topTexts().join(" | ").toStdString();
    pressKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(shows(boards));

    for (int key : {sourceKey(2), destinationKey(9), kTake}) {
        pressButton(key);
    }
    ASSERT_TRUE(processEventsUntil([&] { return !switchesSent().isEmpty(); }))
        << sentLines().join(" | ").toStdString();
    EXPECT_EQ(switchesSent(), QStringList{"CALL /MEDIA/XP/VIDEO:connect(I2:-O9;)"});
    EXPECT_TRUE(processEventsUntil([&] { return feedOf(connections(), 9) == "I2"; }))
        << connections();
}

// Another client makes 300 presets in one write while the operator types
// a switch: the switch leaves at once, not after the presets, and the load
// list ends in its order, the first row marked and opening its question.
TEST_F(PanelOnCoreTest, HundredsOfPresetsOfAnotherClientLeaveATakeTypedMeanwhileAtOnce)
{
    // Far below the seconds the presets took before, far above a slice.
    constexpr qint64 kPromptMs = 3000;
    ASSERT_NO_FATAL_FAILURE(startCoreAndPanel(core_.defaultArguments()));
    QStringList names;
    std::string creates;
    for (int n = 300; n >= 1; --n) {
        names.append(QStringLiteral("%1%2").arg(n % 3 == 0 ? "north" : "Show").arg(n));
        creates += "CALL /MEDIA/PRESET:create(" + names.last().toStdString() + ",AUDIO,VIDEO)\r\n";
    }
    std::unique_ptr<TcpTestPeer> maker = core_.connect();
    ASSERT_TRUE(maker->send(creates));
    QElapsedTimer typed;
    typed.start();
    for (int key : {sourceKey(2), destinationKey(3), kTake}) {
        pressButton(key);
    }
    ASSERT_TRUE(processEventsUntil([&] { return !switchesSent().isEmpty(); }))
        << sentLines().join(" | ").toStdString();
    EXPECT_LT(typed.elapsed(), kPromptMs);
    EXPECT_EQ(switchesSent(), QStringList{"CALL /MEDIA/XP/VIDEO:connect(I2:-O3;)"});

    ASSERT_TRUE(processEventsUntil(
        [&] {
            return screenLoadPreset->presetRows().size() == 300 &&
                   screenSavePreset->presetRows().size() == 300;
        },
        Bx3Client::kReplyPatienceMs))
        << screenLoadPreset->presetRows().size();
    std::sort(names.begin(), names.end());
    QStringList listed;
    for (const DataLinePreset* row : screenLoadPreset->presetRows()) {
        listed.append(row->caption->text());
    }
    EXPECT_EQ(listed, names);
    // Presets, then Load Preset.
    pressKeys(QStringLiteral("D D D D Return"));
    ASSERT_TRUE(showsTitled(QStringLiteral("Presets"))) << topTexts().join(" | ").toStdString();
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(shows(screenLoadPreset)) << topTexts().join(" | ").toStdString();
    EXPECT_TRUE(topTexts().contains(names.first())) << topTexts().join(" | ").toStdString();
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(shows(screenConfirmLoadPreset)) << topTexts().join(" | ").toStdString();
    EXPECT_TRUE(topTexts().contains(
        QStringLiteral("Do you want to load preset\n\"%1\"?").arg(names.first())))
        << topTexts().join(" | ").toStdString();
}

// Names of 30, 40 and 64 characters among short ones: hovering any row
// shifts none sideways, the short names stay whole, a long one is cut at
// the right edge, and Return opens the question of the row marked.
TEST_F(PanelOnCoreTest, ALongPresetNameIsCutAtTheRightAndNoRowEverShiftsSideways)
{
    ASSERT_NO_FATAL_FAILURE(startCoreAndPanel(core_.defaultArguments()));
    const QString longest = QStringLiteral("ConferenceRoomNorthEveningShow") + QString(34, 'X');
    const QStringList names = {"Am", "ConferenceRoomNorthEveningShow", longest,
                               "StudioControlRoomWestLateNightProgram040", "Zoo"};
    for (const QString& name : names) {
        ASSERT_EQ(
            controller_->ask("CALL /MEDIA/PRESET:create(" + name.toStdString() + ",AUDIO,VIDEO)"),
            "mO /MEDIA/PRESET:create=");
    }
    ASSERT_TRUE(processEventsUntil([&] { return screenLoadPreset->presetRows().size() == 5; }));
    pressKeys(QStringLiteral("D D D D Return"));
    ASSERT_TRUE(showsTitled(QStringLiteral("Presets")));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(shows(screenLoadPreset));
    MyScroll* scroll = screenLoadPreset->scroll();
    const QWidget* view = scroll->viewport();
    const auto left = [&](const DataLinePreset* row) {
        return row->caption->mapTo(view, QPoint(0, 0)).x();
    };
    const int firstLeft = left(screenLoadPreset->presetRows().first());
    for (int row = 0; row < names.size(); ++row) {
        if (row > 0) {
            pressKeys(QStringLiteral("D"));
        }
        EXPECT_EQ(scroll->horizontalScrollBar()->value(), 0) << row;
        for (const DataLinePreset* line : screenLoadPreset->presetRows()) {
            EXPECT_EQ(left(line), firstLeft) << row << " " << line->name().toStdString();
            const bool fits = line->caption->fontMetrics().horizontalAdvance(line->name()) <=
                              view->width() - firstLeft;
            if (fits) {
                // Whole, inside the view.
                EXPECT_LE(line->caption->mapTo(view, QPoint(line->caption->width(), 0)).x(),
                          view->width())
                    << line->name().toStdString();
            }
        }
    }
    const DataLinePreset* last = screenLoadPreset->presetRows().last();
    EXPECT_EQ(last->name(), QStringLiteral("Zoo"));
    const DataLinePreset* cut = screenLoadPreset->rowForName(longest);
    ASSERT_NE(cut, nullptr);
    EXPECT_LT(cut->caption->width(), cut->caption->fontMetrics().horizontalAdvance(longest));
    // The mark is on Zoo, the last row; the one before has 40 characters.
    pressKeys(QStringLiteral("A Return"));
    ASSERT_TRUE(shows(screenConfirmLoadPreset)) << topTexts().join(" | ").toStdString();
    EXPECT_TRUE(
        topTexts().contains(QStringLiteral("Do you want to load preset\n\"%1\"?").arg(names.at(3))))
        << topTexts().join(" | ").toStdString();
}

// The load question of Studio is open when another client deletes Studio:
// the question closes back to the list, and the Return that would have
// been its Yes loads nothing.
TEST_F(PanelOnCoreTest, ALoadQuestionWhosePresetAnotherClientDeletesClosesAndLoadsNothing)
{
    ASSERT_NO_FATAL_FAILURE(startCoreAndPanel(core_.defaultArguments()));
    ASSERT_EQ(controller_->ask("CALL /MEDIA/PRESET:create(Studio,AUDIO,VIDEO)"),
              "mO /MEDIA/PRESET:create=");
    ASSERT_EQ(controller_->ask("CALL /MEDIA/PRESET:create(Zoo,AUDIO,VIDEO)"),
              "mO /MEDIA/PRESET:create=");
    ASSERT_TRUE(processEventsUntil([&] { return screenLoadPreset->presetRows().size() == 2; }));
    pressKeys(QStringLiteral("D D D D Return"));
    ASSERT_TRUE(showsTitled(QStringLiteral("Presets")));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(shows(screenLoadPreset));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(shows(screenConfirmLoadPreset));
    ASSERT_TRUE(topTexts().contains(QStringLiteral("Do you want to load preset\n\"Studio\"?")))
        << topTexts().join(" | ").toStdString();

    ASSERT_EQ(controller_->ask("CALL /MEDIA/PRESET:delete(Studio)"), "mO /MEDIA/PRESET:delete=");
    ASSERT_TRUE(shows(screenLoadPreset)) << topTexts().join(" | ").toStdString();
    EXPECT_TRUE(holdsTheKeys(screenLoadPreset));
    EXPECT_FALSE(topTexts().contains(QStringLiteral("Studio")))
        << topTexts().join(" | ").toStdString();
    EXPECT_TRUE(topTexts().contains(QStringLiteral("Zoo"))) << topTexts().join(" | ").toStdString();
    // The key that was meant for Yes: it opens Zoo's question, which is
    // what the list shows marked; nothing is loaded.
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(shows(screenConfirmLoadPreset));
    EXPECT_TRUE(topTexts().contains(QStringLiteral("Do you want to load preset\n\"Zoo\"?")))
        << topTexts().join(" | ").toStdString();
    EXPECT_TRUE(sentLines().filter(QStringLiteral(":load(")).isEmpty())
        << sentLines().join(" | ").toStdString();
}

// The 4-slot frame's program: the panel learns the frame from its part
// number, and serves its four inputs and outputs with the first four
// source and destination buttons, with no health rows for what the frame
// does not have.
class PanelOnFourSlotTest : public PanelOnCoreTest
{
protected:
    PanelOnFourSlotTest() : PanelOnCoreTest(ZARN_CORESF_PATH) {}
};

TEST_F(PanelOnFourSlotTest, ButtonsOfPortsTheFrameLacksDoNothingAndHealthListsWhatItHas)
{
    ASSERT_NO_FATAL_FAILURE(startCoreAndPanel(core_.defaultArguments()));
    ASSERT_TRUE(heard(QStringLiteral("pr /.PartNumber=12345604")));
    leds_.poll();
    leds_.takeWrites();

    // Source 7 and destination 5 lie beyond the frame: nothing is chosen,
    // no LED lights, and the TAKE neither switches nor flashes.
    for (int key : {sourceKey(7), destinationKey(5), kTake}) {
        pressButton(key);
    }
    // Destination 1 alone, then TAKE: the panel's way back to idle.
    for (int key : {destinationKey(1), kTake}) {
        pressButton(key);
    }
    EXPECT_TRUE(switchesSent().isEmpty()) << sentLines().join(" | ").toStdString();
    leds_.poll();
    EXPECT_FALSE(leds_.history(0, 7).contains(1));
    // Destination 5: button 21 of the second panel.
    EXPECT_FALSE(leds_.history(1, 16 + 5).contains(1));
    EXPECT_FALSE(leds_.history(0, 33).contains(1));

    for (int key : {sourceKey(2), destinationKey(3), kTake}) {
        pressButton(key);
    }
    ASSERT_TRUE(processEventsUntil([&] { return !switchesSent().isEmpty(); }))
        << sentLines().join(" | ").toStdString();
    EXPECT_EQ(switchesSent(), QStringList{"CALL /MEDIA/XP/VIDEO:connect(I2:-O3;)"});
    EXPECT_TRUE(processEventsUntil([&] { return feedOf(connections(), 3) == "I2"; }))
        << connections();
    EXPECT_TRUE(processEventsUntil([&] {
        leds_.poll();
        return leds_.history(0, 33).contains(1);
    }));

    ScreenHealth* frame = health();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(captions(*frame), QStringList({"Uptime", "IO Boards"}));
    pressKeys(QStringLiteral("D D D D D Return"));
    ASSERT_TRUE(shows(frame)) << topTexts().join(" | ").toStdString();
    EXPECT_FALSE(topTexts().contains(QStringLiteral("Motherboard")))
        << topTexts().join(" | ").toStdString();
    EXPECT_TRUE(topTexts().contains(QStringLiteral("IO Boards")))
        << topTexts().join(" | ").toStdString();
    pressKeys(QStringLiteral("D Return"));
    EXPECT_TRUE(shows(frame->ioBoards())) << topTexts().join(" | ").toStdString();
}

}  // namespace panel_on_core

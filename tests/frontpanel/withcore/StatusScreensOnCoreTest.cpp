// The status screens in this process against the real daemon on the
// simulated chassis, while the chassis seats boards and a controller locks
// ports: "IO Boards" follows the slots' states, a port list the lock a
// second client sets and the signal, plug, audio and HDCP a board reports,
// a board's health screen the board's sensors.
#include "ScreenOnCoreTest.h"
#include "e2e/Bx3Client.h"
#include "e2e/ChassisControl.h"
#include "frontpanel/screens/ScreenBasicHealth.h"
#include "frontpanel/screens/ScreenBoardsHealth.h"
#include "frontpanel/screens/ScreenHealth.h"
#include "frontpanel/screens/ScreenInOutPorts.h"
#include "frontpanel/screens/ScreenPortLayer.h"
#include "frontpanel/widgets/Collection.h"
#include "frontpanel/widgets/DataLine.h"
#include "frontpanel/widgets/DrawnTexts.h"
#include "frontpanel/widgets/StyledLabel.h"

#include <QLabel>
#include <QLayout>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A board takes a few seconds from its seat to Operational.
constexpr int kBoardPatienceMs = 30000;

QStringList captionsOf(const ScreenData& screen)
{
    QStringList captions;
    for (const DataLine* row : screen.rows()) {
        captions.append(row->name());
    }
    return captions;
}

// The board names as the LCD shows them, when the cursor steps through the
// rows in the same order.
QStringList boardsShown(const ScreenData& screen)
{
    QList<Collection*> order;
    for (const DataLine* row : screen.rows()) {
        order.append(row->collection);
    }
    if (screen.cursor().collections().mid(0, order.size()) != order) {
        return {QStringLiteral("(cursor out of order)")};
    }
    return drawnTexts(&screen).filter(QRegularExpression(QStringLiteral("^(IB|OB|LS)\\d")));
}

bool isWhite(const ScreenInOutPorts& list, int port, ScreenInOutPorts::Icon icon)
{
    return list.icon(port - 1, icon)->property("active").toBool();
}

const ScreenInOutPorts::Icon kBoardIcons[] = {
    ScreenInOutPorts::kHdcpIcon, ScreenInOutPorts::kAudioIcon, ScreenInOutPorts::kSignalIcon,
    ScreenInOutPorts::kConnectedIcon};

// Whether the four icons a board reports all read white (or all grey).
bool boardIconsAre(const ScreenInOutPorts& list, int port, bool white)
{
    for (ScreenInOutPorts::Icon icon : kBoardIcons) {
        if (isWhite(list, port, icon) != white) {
            return false;
        }
    }
    return true;
}

// The value beside the caption of row n (from 0), as the LCD shows it.
const QLabel* valueOf(const ScreenData& screen, int n)
{
    const DataLine* row = screen.rows().at(n);
    for (int i = 0; i < row->valueLayout->count(); ++i) {
        if (auto* label = qobject_cast<const QLabel*>(row->valueLayout->itemAt(i)->widget())) {
            return label;
        }
    }
    return nullptr;
}

QString colourOf(const QLabel* label)
{
    return label != nullptr ? label->property("state").toString() : QStringLiteral("(none)");
}

class StatusScreensOnCoreTest : public ScreenOnCoreTest
{
protected:
    void SetUp() override
    {
        ScreenOnCoreTest::SetUp();
        controller_ = std::make_unique<Bx3Client>(core_.connect());
        ASSERT_TRUE(controller_->isConnected());
    }
    // Until the panel has handled the answer to a read of the path.
    bool panelHasRead(const QString& path)
    {
        return panelHeard(QStringLiteral("pr ") + path + QLatin1Char('='));
    }
    // Until the panel has handled a line from the daemon that starts so.
    bool panelHeard(const QString& start)
    {
        const QString line = QStringLiteral("wire: < ") + start;
        return processEventsUntil(
            [&] {
                for (const QString& message : log_.messages()) {
                    if (message.startsWith(line)) {
                        return true;
                    }
                }
                return false;
            },
            kTestWaitMs);
    }
    // The requests the panel sent, in order and without their signatures.
    QStringList panelSent() const
    {
        const QString sent = QStringLiteral("wire: > ");
        QStringList lines;
        for (const QString& message : log_.messages()) {
            if (message.startsWith(sent)) {
                lines.append(message.mid(sent.size()));
            }
        }
        return withoutSignatures(lines);
    }
    ChassisControl chassis() const { return ChassisControl(core_.sandbox()); }
    // Until the controller's read gives the answer, the panel's events
    // running meanwhile.
    bool daemonAnswers(const std::string& request, const std::string& answer,
                       int timeoutMs = kTestWaitMs)
    {
        return processEventsUntil([&] { return controller_->ask(request) == answer; }, timeoutMs);
    }

    std::unique_ptr<Bx3Client> controller_;
};

}  // namespace

// Seated in any order, a board that drops and comes back included, the
// boards are listed in slot order, on the LCD as in the cursor's order.
TEST_F(StatusScreensOnCoreTest, IoBoardsListsTheBoardsInSlotOrder)
{
    ScreenHealth health(display_.get());
    health.setTitle(QStringLiteral("Health"));
    // Built after the connection: it hears of it now, and the boards screen
    // reads /SYS.
    emit Bx3Manager::instance()->connectionStateChanged(true);
    open(&health);
    pressKeys(QStringLiteral("D D D D Return"));
    ScreenBoardsHealth& boards = *health.ioBoards();
    ASSERT_EQ(top(), &boards);
    EXPECT_EQ(boards.title(), QStringLiteral("IO Boards"));
    const char* const seats[] = {"OB2", "IB1", "OB1", "IB2"};
    // Every slot is open before its board comes.
    for (const char* slot : seats) {
        ASSERT_TRUE(panelHasRead(QStringLiteral("/SYS/%1.Status").arg(QLatin1String(slot))))
            << slot;
    }
    EXPECT_TRUE(boards.rows().isEmpty());

    QStringList listed;
    for (const char* slot : seats) {
        const std::string name(slot);
        ASSERT_EQ(chassis().send("seat " + name + " " + name.substr(0, 2)), "ok");
        listed.append(QLatin1String(slot));
        std::sort(listed.begin(), listed.end());
        ASSERT_TRUE(
            processEventsUntil([&] { return boardsShown(boards) == listed; }, kBoardPatienceMs))
            << slot << ": " << boardsShown(boards).join(QLatin1Char(' ')).toStdString() << "; "
            << controller_->ask("GET /SYS/" + name + ".Status");
    }

    // IB1 closes its connection: the daemon connects and initialises it again.
    log_.clear();
    ASSERT_EQ(chassis().send("board IB1 close"), "ok");
    ASSERT_TRUE(panelHeard(QStringLiteral("CHG /SYS/IB1.Status=Operational")));
    EXPECT_TRUE(processEventsUntil([&] { return boardsShown(boards) == listed; }))
        << boardsShown(boards).join(QLatin1Char(' ')).toStdString();
    // The keys follow the LCD's order: the third row down is OB1's.
    pressKeys(QStringLiteral("D D Return"));
    ASSERT_NE(top(), &boards);
    EXPECT_EQ(top()->title(), QStringLiteral("OB1"));

    ASSERT_EQ(chassis().send("unseat IB2"), "ok");
    EXPECT_TRUE(processEventsUntil([&] { return boards.rows().size() == 3; }, kBoardPatienceMs));
    EXPECT_EQ(captionsOf(boards), QStringList({"IB1", "OB1", "OB2"}));
    EXPECT_EQ(boards.submenu(QStringLiteral("IB2")), nullptr);
    EXPECT_NE(boards.submenu(QStringLiteral("OB1")), nullptr);
}

TEST_F(StatusScreensOnCoreTest, ALockFromAnotherClientWhitensTheLockIconOfItsRow)
{
    ScreenPortLayer outputs(display_.get(), false);
    outputs.setTitle(QStringLiteral("Output Ports"));
    open(&outputs);
    press(Qt::Key_Return);
    ScreenInOutPorts& list = *outputs.videoPorts();
    ASSERT_EQ(top(), &list);
    waitForSlide(&list);
    ASSERT_TRUE(panelHasRead(QStringLiteral("/MEDIA/XP/VIDEO.DestinationPortStatus")));
    // Its subscriptions taken: an answer to a request made after them has come.
    settle();
    for (int port = 1; port <= 4; ++port) {
        EXPECT_FALSE(isWhite(list, port, ScreenInOutPorts::kLockedIcon)) << port;
    }

    EXPECT_EQ(controller_->ask("CALL /MEDIA/XP/VIDEO:lockDestination(O3;)"),
              "mO /MEDIA/XP/VIDEO:lockDestination=OK");
    EXPECT_TRUE(
        processEventsUntil([&] { return isWhite(list, 3, ScreenInOutPorts::kLockedIcon); }));
    EXPECT_FALSE(isWhite(list, 2, ScreenInOutPorts::kLockedIcon));
    EXPECT_FALSE(isWhite(list, 4, ScreenInOutPorts::kLockedIcon));
    EXPECT_FALSE(isWhite(list, 3, ScreenInOutPorts::kMutedIcon));
}

TEST_F(StatusScreensOnCoreTest, AnInputsIconsLightWhileItsBoardReportsSignalPlugAudioAndHdcp)
{
    ASSERT_EQ(chassis().send("seat IB1 IB"), "ok");
    // Input 2 of the frame is the board's second.
    ASSERT_TRUE(daemonAnswers("GET /MEDIA/XP/VIDEO/I2.PortActive",
                              "pr /MEDIA/XP/VIDEO/I2.PortActive=true", kBoardPatienceMs));
    ScreenPortLayer inputs(display_.get(), true);
    inputs.setTitle(QStringLiteral("Input Ports"));
    open(&inputs);
    press(Qt::Key_Return);
    ScreenInOutPorts& list = *inputs.videoPorts();
    ASSERT_EQ(top(), &list);
    waitForSlide(&list);
    ASSERT_TRUE(panelHasRead(QStringLiteral("/MEDIA/XP/VIDEO/I2.HdcpActive")));
    settle();
    EXPECT_TRUE(boardIconsAre(list, 2, false));

    ASSERT_EQ(chassis().send("board IB1 port video I2 signal 1 plug 1 audio 1 hdcp 1"), "ok");
    EXPECT_TRUE(processEventsUntil([&] { return boardIconsAre(list, 2, true); }))
        << controller_->ask("GET /MEDIA/XP/VIDEO/I2.HdcpActive");
    for (int port : {1, 3}) {
        EXPECT_TRUE(boardIconsAre(list, port, false)) << port;
    }
    ASSERT_EQ(chassis().send("board IB1 port video I2 signal 0 plug 0 audio 0 hdcp 0"), "ok");
    EXPECT_TRUE(processEventsUntil([&] { return boardIconsAre(list, 2, false); }));
}

// Input 5 of the frame is IB2's first. Pulled, the board takes its values
// with it: the icons go dark at once and stay dark on a new visit; seated
// again, the values it brings light them without a visit.
TEST_F(StatusScreensOnCoreTest, APulledBoardsIconsGoDarkAndFollowItWhenItIsBack)
{
    const auto boardUp = [&] {
        return daemonAnswers("GET /MEDIA/XP/VIDEO/I5.PortActive",
                             "pr /MEDIA/XP/VIDEO/I5.PortActive=true", kBoardPatienceMs);
    };
    ASSERT_EQ(chassis().send("seat IB2 IB"), "ok");
    ASSERT_TRUE(boardUp());
    ScreenPortLayer inputs(display_.get(), true);
    inputs.setTitle(QStringLiteral("Input Ports"));
    open(&inputs);
    press(Qt::Key_Return);
    ScreenInOutPorts& list = *inputs.videoPorts();
    ASSERT_EQ(top(), &list);
    waitForSlide(&list);
    ASSERT_TRUE(panelHasRead(QStringLiteral("/MEDIA/XP/VIDEO/I5.HdcpActive")));
    settle();
    ASSERT_EQ(chassis().send("board IB2 port video I1 signal 1 hdcp 1"), "ok");
    ASSERT_TRUE(processEventsUntil([&] {
        return isWhite(list, 5, ScreenInOutPorts::kSignalIcon) &&
               isWhite(list, 5, ScreenInOutPorts::kHdcpIcon);
    }));

    ASSERT_EQ(chassis().send("unseat IB2"), "ok");
    EXPECT_TRUE(processEventsUntil([&] { return boardIconsAre(list, 5, false); }))
        << controller_->ask("GET /MEDIA/XP/VIDEO/I5.SignalPresent");
    // A new visit reads the values the daemon no longer has.
    press(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return top() == &inputs; }));
    waitForSlide(&inputs);
    log_.clear();
    press(Qt::Key_Return);
    ASSERT_EQ(top(), &list);
    waitForSlide(&list);
    ASSERT_TRUE(panelHeard(QStringLiteral("pE /MEDIA/XP/VIDEO/I5.HdcpActive ")));
    settle();
    EXPECT_TRUE(boardIconsAre(list, 5, false));

    // The board reports its signal and HDCP before its values reach the
    // daemon: they come as the values of its port's new properties, so the
    // panel asks nothing of the port.
    log_.clear();
    ASSERT_EQ(chassis().send("seat IB2 IB"), "ok");
    ASSERT_EQ(chassis().send("board IB2 port video I1 signal 1 hdcp 1"), "ok");
    ASSERT_TRUE(boardUp());
    EXPECT_TRUE(processEventsUntil([&] {
        return isWhite(list, 5, ScreenInOutPorts::kSignalIcon) &&
               isWhite(list, 5, ScreenInOutPorts::kHdcpIcon);
    })) << controller_->ask("GET /MEDIA/XP/VIDEO/I5.SignalPresent");
    EXPECT_FALSE(isWhite(list, 5, ScreenInOutPorts::kConnectedIcon));
    settle();
    EXPECT_EQ(panelSent(), QStringList({"GET /SYS.Witness"}));
    ASSERT_EQ(chassis().send("board IB2 port video I1 signal 0 hdcp 0"), "ok");
    EXPECT_TRUE(processEventsUntil([&] { return boardIconsAre(list, 5, false); }));
}

TEST_F(StatusScreensOnCoreTest, ABoardsHealthScreenListsItsMeasurementsAndTheFrameCountsItsState)
{
    ScreenHealth health(display_.get());
    health.setTitle(QStringLiteral("Health"));
    emit Bx3Manager::instance()->connectionStateChanged(true);
    ScreenBoardsHealth& boards = *health.ioBoards();
    ASSERT_TRUE(panelHasRead(QStringLiteral("/SYS/IB1.Status")));
    ASSERT_EQ(chassis().send("seat IB1 IB"), "ok");
    ASSERT_TRUE(processEventsUntil([&] { return boards.submenu(QStringLiteral("IB1")) != nullptr; },
                                   kBoardPatienceMs));
    ScreenBasicHealth& board = *boards.submenu(QStringLiteral("IB1"));
    const QStringList captions = {"Temp°C", "5.0V", "5.0V", "3.3V", "1.3V", "1.0V", "3.3V",
                                  "1.2V",   "1.1V", "1.5V", "2.5V", "3.3V", "3.3V"};
    ASSERT_TRUE(processEventsUntil([&] { return captionsOf(board) == captions; }))
        << captionsOf(board).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(valueOf(board, 0)->text(), QStringLiteral("41.00"));
    EXPECT_EQ(valueOf(board, 3)->text(), QStringLiteral("3.31"));
    for (int row = 0; row < captions.size(); ++row) {
        EXPECT_EQ(colourOf(valueOf(board, row)), QStringLiteral("normal")) << row;
    }
    EXPECT_TRUE(processEventsUntil([&] { return board.status == HealthItemBase::normal; }));
    EXPECT_TRUE(
        daemonAnswers("GET /HEALTH.OverallHealthState", "pr /HEALTH.OverallHealthState=OK"));

    // A warm board: orange on the panel, counted by the frame.
    ASSERT_EQ(chassis().send("board IB1 health Temperature0 75"), "ok");
    EXPECT_TRUE(processEventsUntil([&] { return colourOf(valueOf(board, 0)) == "warning"; }));
    EXPECT_EQ(valueOf(board, 0)->text(), QStringLiteral("75.00"));
    EXPECT_TRUE(processEventsUntil([&] { return boards.status == HealthItemBase::warning; }));
    EXPECT_TRUE(
        daemonAnswers("GET /HEALTH.TemperatureWarning", "pr /HEALTH.TemperatureWarning=IB1;"))
        << controller_->ask("GET /HEALTH.TemperatureWarning");
    EXPECT_EQ(controller_->ask("GET /HEALTH.OverallHealthState"),
              "pr /HEALTH.OverallHealthState=Warning");

    // A rail past its error band: red, and the frame's worst.
    ASSERT_EQ(chassis().send("board IB1 health Voltage2_3V3 2.5"), "ok");
    EXPECT_TRUE(processEventsUntil([&] { return colourOf(valueOf(board, 3)) == "error"; }));
    EXPECT_TRUE(processEventsUntil([&] { return board.status == HealthItemBase::error; }));
    EXPECT_TRUE(
        daemonAnswers("GET /HEALTH.OverallHealthState", "pr /HEALTH.OverallHealthState=Error"));
    const std::vector<std::string> frame = controller_->request("GET /HEALTH.*");
    for (const char* line : {"pr /HEALTH.TemperatureWarning=IB1;", "pr /HEALTH.VoltageError=IB1;",
                             "pr /HEALTH.OverallHealthState=Error"}) {
        EXPECT_NE(std::find(frame.begin(), frame.end(), line), frame.end()) << line;
    }
}

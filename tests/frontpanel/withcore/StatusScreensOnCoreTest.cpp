// The status screens in this process against the real daemon on the
// simulated chassis, while the chassis seats boards and a controller locks
// ports: "IO Boards" follows the slots' states, a port list the lock a
// second client sets.
#include "ScreenOnCoreTest.h"
#include "e2e/Bx3Client.h"
#include "e2e/ChassisControl.h"
#include "frontpanel/screens/ScreenBoardsHealth.h"
#include "frontpanel/screens/ScreenHealth.h"
#include "frontpanel/screens/ScreenInOutPorts.h"
#include "frontpanel/screens/ScreenPortLayer.h"
#include "frontpanel/widgets/DataLine.h"
#include "frontpanel/widgets/StyledLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

bool isWhite(const ScreenInOutPorts& list, int port, ScreenInOutPorts::Icon icon)
{
    return list.icon(port - 1, icon)->property("active").toBool();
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
        const QString answer = QStringLiteral("wire: < pr ") + path + QLatin1Char('=');
        return waitUntil(
            [&] {
                for (const QString& message : log_.messages()) {
                    if (message.startsWith(answer)) {
                        return true;
                    }
                }
                return false;
            },
            10000);
    }
    ChassisControl chassis() const { return ChassisControl(core_.sandbox()); }

    std::unique_ptr<Bx3Client> controller_;
};

}  // namespace

TEST_F(StatusScreensOnCoreTest, IoBoardsListsTheBoardsInTheOrderTheyBecameOperational)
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
        ASSERT_TRUE(waitUntil([&] { return captionsOf(boards) == listed; }, kBoardPatienceMs))
            << slot << ": " << captionsOf(boards).join(QLatin1Char(' ')).toStdString() << "; "
            << controller_->ask("GET /SYS/" + name + ".Status");
    }

    ASSERT_EQ(chassis().send("unseat IB2"), "ok");
    EXPECT_TRUE(waitUntil([&] { return boards.rows().size() == 3; }, kBoardPatienceMs));
    EXPECT_EQ(captionsOf(boards), QStringList({"OB2", "IB1", "OB1"}));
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
    EXPECT_TRUE(waitUntil([&] { return isWhite(list, 3, ScreenInOutPorts::kLockedIcon); }));
    EXPECT_FALSE(isWhite(list, 2, ScreenInOutPorts::kLockedIcon));
    EXPECT_FALSE(isWhite(list, 4, ScreenInOutPorts::kLockedIcon));
    EXPECT_FALSE(isWhite(list, 3, ScreenInOutPorts::kMutedIcon));
}

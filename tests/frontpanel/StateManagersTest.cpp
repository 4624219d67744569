// The four state managers as the entry wires them: what reaches the daemon
// when the connection comes, which signal each value gives, and the
// commands they carry.
#include "PanelTestSupport.h"
#include "frontpanel/panel/CrosspointManager.h"
#include "frontpanel/panel/FrontPanelObjects.h"
#include "frontpanel/panel/FrontPanelStateManager.h"
#include "frontpanel/panel/OperationStateManager.h"
#include "frontpanel/panel/UpgradeStateManager.h"
#include "frontpanel/protocol/Bx3Manager.h"

#include <QTest>

#include <memory>

namespace {

// The full traffic of one connection, in order. Ten GETs carry the signatures 0000 to 0009; the
// six OPENs carry none and so use no number up. The tests count on both figures:
// connectAndSettle() waits for ten answers, and the first request a test causes itself is 0010.
const QStringList kConnectionLines = {
    "0000#GET /.PartNumber\r\n",
    "OPEN /MEDIA/XP/VIDEO\r\n",
    "0001#GET /MEDIA/XP/VIDEO.DestinationConnectionStatus\r\n",
    "0002#GET /MEDIA/XP/VIDEO.DestinationPortStatus\r\n",
    "OPEN /SYS/UPDATE\r\n",
    "OPEN /MANAGEMENT/BOOTLOADER\r\n",
    "0003#GET /SYS/UPDATE.BoardUpdateInProgress\r\n",
    "0004#GET /MANAGEMENT/BOOTLOADER.Progress\r\n",
    "OPEN /MANAGEMENT/POWER\r\n",
    "0005#GET /MANAGEMENT/POWER.Operation\r\n",
    "OPEN /SYS/CECU/LCD\r\n",
    "0006#GET /SYS/CECU/LCD.ControlLock\r\n",
    "0007#GET /SYS/CECU/LCD.AutoTake\r\n",
    // Once the part number's answer has identified the variant.
    "0008#GET /MEDIA/PRESET.*\r\n",
    "OPEN /MEDIA/PRESET\r\n",
    "0009#GET /MEDIA/PRESET\r\n",
};

// Builds the managers as one set and writes their signals into a single list of texts, so that a
// test sees the order across the managers as well as the values. Each test makes the connection
// itself, after SetUp(), and can therefore give the daemon its values and errors first.
class StateManagersTest : public Bx3Test
{
protected:
    void SetUp() override
    {
        Bx3Test::SetUp();
        objects_ = std::make_unique<FrontPanelObjects>();
        objects_->connectSignals();
        // Needs objects_, and runs before any connection exists, so no signal of the first reads
        // is missed.
        record();
    }
    void TearDown() override
    {
        // The managers go while signals_ and the base fixture still stand. Left to the destructor
        // they would outlive signals_, which is declared after them and so destroyed first,
        // although the recording lambdas write to it.
        objects_.reset();
        Bx3Test::TearDown();
    }
    // Connected with every node opened and every first value read.
    void connectAndSettle()
    {
        connect();
        // The sixteen lines prove only that the requests went out. The wait after it counts the
        // closing lines of the ten answers, because the values are known only then.
        ASSERT_TRUE(daemon_.waitForLines(kConnectionLines.size()));
        ASSERT_TRUE(
            processEventsUntil([&] { return log_.messages().filter("wire: < }").size() == 10; }));
        // From here a test sees only what it causes. The signature count is not reset by this: the
        // next request is 0010.
        daemon_.clearLines();
        signals_.clear();
    }
    // Turns each signal into a short text with a word for its source. The lambdas have no context
    // object, so their connections last as long as the managers that send.
    void record()
    {
        QObject::connect(objects_->crosspoint(), &CrosspointManager::connectionChanged,
                         [this](const QString& v) { signals_ << "connection " + v; });
        QObject::connect(objects_->crosspoint(), &CrosspointManager::lockStateChanged,
                         [this](const QString& v) { signals_ << "locks " + v; });
        // arg() takes the bool as an int, so on reads "lock 1" and off "lock 0".
        QObject::connect(objects_->panelState(), &FrontPanelStateManager::controlLockStateChanged,
                         [this](bool on) { signals_ << QStringLiteral("lock %1").arg(on); });
        QObject::connect(objects_->panelState(), &FrontPanelStateManager::autotakeModeChanged,
                         [this](bool on) { signals_ << QStringLiteral("autotake %1").arg(on); });
        QObject::connect(objects_->operation(), &OperationStateManager::operationStateChanged,
                         [this](bool on) { signals_ << QStringLiteral("standby %1").arg(on); });
        QObject::connect(objects_->upgrade(), &UpgradeStateManager::upgradeStateChanged,
                         [this](bool on, uint8_t progress) {
                             // The uint8_t is promoted to int in arg(), so a progress of 37 is
                             // written as the digits "37" and not as a character.
                             signals_ << QStringLiteral("upgrade %1 %2").arg(on).arg(progress);
                         });
    }
    // Waits until at least count signals have come, then hands over everything recorded and
    // empties the list. As the surplus is returned too, a caller that compares the whole list also
    // notices one signal too many. On a timeout the test is marked as failed, yet the function
    // still returns what it has.
    QStringList takeSignals(int count)
    {
        EXPECT_TRUE(processEventsUntil([&] { return signals_.size() >= count; }))
            << signals_.join(", ").toStdString();
        // Looks for 20 ms for a signal that follows at once.
        QTest::qWait(20);
        QStringList taken = signals_;
        signals_.clear();
        return taken;
    }

    std::unique_ptr<FrontPanelObjects> objects_;
    QStringList signals_;
};

}  // namespace

// Compares the lines with their signatures, so a request that is added, left out or moved shifts
// the numbers after it and fails here.
TEST_F(StateManagersTest, AConnectionOpensAndReadsInTheOrderOfTheWiring)
{
    connect();
    ASSERT_TRUE(daemon_.waitForLines(kConnectionLines.size()));
    // Looks for 50 ms for a line more.
    QTest::qWait(50);
    EXPECT_EQ(daemon_.lines(), kConnectionLines);
}

// The signatures are left out of the comparison, so only the lines and their order must match
// those of the first connection, not the numbers they carry.
TEST_F(StateManagersTest, EveryConnectionOpensAndReadsAgain)
{
    connect();
    ASSERT_TRUE(daemon_.waitForLines(kConnectionLines.size()));
    // Emptied before the drop, so that the wait for sixteen lines counts those of the second
    // connection alone.
    daemon_.clearLines();
    daemon_.drop();
    ASSERT_TRUE(daemon_.waitForConnection(2));
    ASSERT_TRUE(daemon_.waitForLines(kConnectionLines.size()));
    // Looks for 50 ms for a line more.
    QTest::qWait(50);
    // The closes of the loss went nowhere; the new connection starts over.
    EXPECT_EQ(withoutSignatures(daemon_.lines()), withoutSignatures(kConnectionLines));
}

// The cases are one sequence and not independent: the upgrade signal carries both the state and
// the progress, so each of its cases shows the value left by an earlier one. After "37 of 100" the
// change to true gives "upgrade 1 37". The progress is the number at the start of the text cut to
// eight bits: 1000 gives 1000 - 3 * 256 = 232, and 300 gives 44. Empty text or a leading word
// gives 0. The switches compare exactly: "true" is on, while "TRUE", "True" and "1" are off.
TEST_F(StateManagersTest, ValuesGiveTheirSignals)
{
    connectAndSettle();
    struct Case
    {
        // Without its line end, which the loop adds.
        const char* line;
        // The text record() makes of the signal.
        const char* signal;
    };
    // In this order: a progress before any upgrade state comes with false.
    const Case cases[] = {
        {"CHG /MANAGEMENT/BOOTLOADER.Progress=37 of 100", "upgrade 0 37"},
        {"CHG /SYS/UPDATE.BoardUpdateInProgress=true", "upgrade 1 37"},
        {"CHG /MANAGEMENT/BOOTLOADER.Progress=1000 x", "upgrade 1 232"},
        {"CHG /MANAGEMENT/BOOTLOADER.Progress=300", "upgrade 1 44"},
        {"CHG /MANAGEMENT/BOOTLOADER.Progress=", "upgrade 1 0"},
        {"CHG /MANAGEMENT/BOOTLOADER.Progress=12", "upgrade 1 12"},
        {"CHG /MANAGEMENT/BOOTLOADER.Progress=busy 5", "upgrade 1 0"},
        {"CHG /SYS/UPDATE.BoardUpdateInProgress=TRUE", "upgrade 0 0"},
        {"CHG /SYS/UPDATE.BoardUpdateInProgress=1", "upgrade 0 0"},
        {"CHG /MANAGEMENT/POWER.Operation=STANDBY", "standby 1"},
        {"CHG /MANAGEMENT/POWER.Operation=standby", "standby 0"},
        {"CHG /SYS/CECU/LCD.ControlLock=true", "lock 1"},
        {"CHG /SYS/CECU/LCD.ControlLock=1", "lock 0"},
        {"CHG /SYS/CECU/LCD.AutoTake=true", "autotake 1"},
        {"CHG /SYS/CECU/LCD.AutoTake=True", "autotake 0"},
        {"CHG /MEDIA/XP/VIDEO.DestinationConnectionStatus=0;I1;0;", "connection 0;I1;0;"},
        {"CHG /MEDIA/XP/VIDEO.DestinationPortStatus=T00;L-;", "locks T00;L-;"},
        // Repeated: emitted again.
        {"CHG /MEDIA/XP/VIDEO.DestinationPortStatus=T00;L-;", "locks T00;L-;"},
    };
    for (const Case& c : cases) {
        daemon_.send(QString::fromLatin1(c.line) + QStringLiteral("\r\n"));
        // Taking the signals after each line ties every signal to its own case, and the comparison
        // with a list of one fails if a line gives two.
        EXPECT_EQ(takeSignals(1), QStringList{c.signal}) << c.line;
    }
}

TEST_F(StateManagersTest, TheAnswerToASetIsReportedLikeAChange)
{
    connectAndSettle();
    // With the daemon silent the test answers by hand, which shows that the signal comes from the
    // answer and not from the setter's call.
    daemon_.setAnswering(false);
    objects_->panelState()->setAutotakeMode(true);
    objects_->panelState()->setControlLock(true);
    objects_->panelState()->setControlLock(false);
    ASSERT_TRUE(daemon_.waitForLines(3));
    // Kept with their signatures, because each answer below is addressed to the request it belongs
    // to.
    const QStringList requests = takeRequests();
    EXPECT_EQ(requests, (QStringList{"0010#SET /SYS/CECU/LCD.AutoTake=1",
                                     "0011#SET /SYS/CECU/LCD.ControlLock=1",
                                     "0012#SET /SYS/CECU/LCD.ControlLock=0"}));
    // The request wrote "1", but the answer says "true", and the signal follows the answer's text:
    // a plain "1" would be read as off.
    daemon_.answer(requests[0], {"pw /SYS/CECU/LCD.AutoTake=true"});
    EXPECT_EQ(takeSignals(1), QStringList{"autotake 1"});
    daemon_.send(QStringLiteral("CHG /SYS/CECU/LCD.AutoTake=True\r\n"));
    EXPECT_EQ(takeSignals(1), QStringList{"autotake 0"});
    // The answer and the notification carry the same value, and both are reported. Nothing filters
    // repeats, so a listener must bear hearing the same state twice.
    daemon_.answer(requests[1], {"pw /SYS/CECU/LCD.ControlLock=true"});
    daemon_.send(QStringLiteral("CHG /SYS/CECU/LCD.ControlLock=true\r\n"));
    EXPECT_EQ(takeSignals(2), (QStringList{"lock 1", "lock 1"}));
}

TEST_F(StateManagersTest, CommandsPassTheirTextsUnchanged)
{
    connectAndSettle();
    // Keeps answers out of the exchange; only the five calls matter here.
    daemon_.setAnswering(false);
    objects_->crosspoint()->connect(QStringLiteral("I2:-O4;I2:-O9;"));
    // A null text still gives a call, with nothing between the parentheses.
    objects_->crosspoint()->connect(QString());
    objects_->crosspoint()->lockDestination(QStringLiteral("O2;"));
    objects_->crosspoint()->unlockDestination(QStringLiteral("O9;"));
    objects_->operation()->wakeUp();
    ASSERT_TRUE(daemon_.waitForLines(5));
    EXPECT_EQ(
        withoutSignatures(takeRequests()),
        (QStringList{"CALL /MEDIA/XP/VIDEO:connect(I2:-O4;I2:-O9;)",
                     "CALL /MEDIA/XP/VIDEO:connect()", "CALL /MEDIA/XP/VIDEO:lockDestination(O2;)",
                     "CALL /MEDIA/XP/VIDEO:unlockDestination(O9;)",
                     "CALL /MANAGEMENT/POWER:wakeUp()"}));
}

TEST_F(StateManagersTest, PathsTheDaemonRefusesChangeNothing)
{
    // Both replies are laid down before the connection, since the first reads follow it at once.
    daemon_.setValue(QStringLiteral("/MANAGEMENT/BOOTLOADER.Progress"), QStringLiteral("12"));
    daemon_.setError(QStringLiteral("/SYS/UPDATE.BoardUpdateInProgress"),
                     QStringLiteral("pE /SYS/UPDATE.BoardUpdateInProgress %E002: Not exists"));
    // Not connectAndSettle(), which would throw away the very signals this test looks at.
    connect();
    // Only the progress has a value: the upgrade state stays false.
    EXPECT_EQ(takeSignals(1), QStringList{"upgrade 0 12"});
    // Now both upgrade paths are refused, so the second connection brings no value for either.
    daemon_.setError(QStringLiteral("/MANAGEMENT/BOOTLOADER.Progress"),
                     QStringLiteral("pE /MANAGEMENT/BOOTLOADER.Progress %E002: Not exists"));
    daemon_.drop();
    ASSERT_TRUE(daemon_.waitForConnection(2));
    // The lines were not cleared after the first connection, so both rounds are counted: 2 * 16 =
    // 32.
    ASSERT_TRUE(daemon_.waitForLines(2 * kConnectionLines.size()));
    // Looks for 100 ms for a signal, which must not come.
    QTest::qWait(100);
    // Neither the loss of the connection nor a refused read may give a signal.
    EXPECT_TRUE(signals_.isEmpty());
    daemon_.send(QStringLiteral("CHG /SYS/UPDATE.BoardUpdateInProgress=true\r\n"));
    // The 12 comes from the first connection. It has outlasted the drop and the refused read, and
    // goes out again with the new state.
    EXPECT_EQ(takeSignals(1), QStringList{"upgrade 1 12"});
}

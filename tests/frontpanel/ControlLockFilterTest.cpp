// The application-wide key filter: what it swallows in each condition, what
// reaches the front logic, the screens, the wake-up and the lock warning.
#include "KeyRecorder.h"
#include "PanelTestSupport.h"
#include "frontpanel/panel/ControlLockFilter.h"
#include "frontpanel/panel/FocusedKeyPoster.h"
#include "frontpanel/panel/FrontLogic.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include <memory>

namespace {

// The last period SetUp() gives the front logic, kept small because the lock button test waits in
// real time.
constexpr int kShortHoldMs = 30;

// Puts a real filter and a real front logic between posted keys and a focused recorder, so a test
// sees where each key ends up. The logic is declared before the filter because the filter is built
// with its address, and members are destroyed in reverse order.
class ControlLockFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        logic_.createLayout(4);
        logic_.setPeriods(3000, 100, kShortHoldMs);
        // On the application object the filter sees an event before its receiver does, so
        // swallowed keys never show up in the recorder.
        qApp->installEventFilter(&filter_);
        ASSERT_TRUE(recorder_.takeFocus());
    }
    void TearDown() override { qApp->removeEventFilter(&filter_); }
    void pressAndRelease(int key)
    {
        // Both events are queued first and then delivered in one go, without running timers
        // between press and release.
        postKeyToFocus(QEvent::KeyPress, key);
        postKeyToFocus(QEvent::KeyRelease, key);
        QCoreApplication::sendPostedEvents();
    }

    FrontLogic logic_{FrontLogic::Panels{nullptr, nullptr, nullptr}};
    ControlLockFilter filter_{&logic_};
    KeyRecorder recorder_;
    QSignalSpy warnings_{&filter_, &ControlLockFilter::lockedWarningAction};
    QSignalSpy wakeUps_{&filter_, &ControlLockFilter::wakeUpAction};
    // A source press reaches the front logic as a selection.
    QSignalSpy selections_{&logic_, &FrontLogic::preselectAction};
};

TEST_F(ControlLockFilterTest, EachConditionSwallowsWhatItMust)
{
    // The expected counts cover one press plus one release, so 2 means that both events counted
    // and 1 that the pair counted once.
    struct Case
    {
        const char* name;
        bool connected;
        bool upgrading;
        bool standby;
        bool locked;
        int key;
        int reachesScreen;  // key events
        int reachesLogic;   // selections
        int warnings;
        int wakeUps;
    };
    // The rows fix the order of precedence: disconnected, upgrading, standby, locked, free. Return
    // in standby wakes the panel once, but gives 0 wake-ups when the panel is also disconnected or
    // upgrading. Key A with standby and lock both on gives no warning, while the lock alone gives
    // 2.
    const Case cases[] = {
        {"disconnected, a panel key", false, false, false, false, 704, 0, 0, 0, 0},
        {"disconnected, the wake-up key", false, false, true, false, Qt::Key_Return, 0, 0, 0, 0},
        {"upgrading, an encoder key", true, true, false, false, Qt::Key_A, 0, 0, 0, 0},
        {"upgrading in standby, the wake-up key", true, true, true, false, Qt::Key_Return, 0, 0, 0,
         0},
        {"standby, the wake-up key", true, false, true, false, Qt::Key_Return, 0, 0, 0, 1},
        {"standby, a panel key", true, false, true, false, 704, 0, 0, 0, 0},
        {"standby wins over the lock", true, false, true, true, Qt::Key_A, 0, 0, 0, 0},
        {"locked, a panel key", true, false, false, true, 704, 0, 0, 2, 0},
        {"locked, an encoder key", true, false, false, true, Qt::Key_A, 0, 0, 2, 0},
        {"free, a panel key", true, false, false, false, 704, 0, 1, 0, 0},
        {"free, a key no layout uses", true, false, false, false, 823, 0, 0, 0, 0},
        {"free, an encoder key", true, false, false, false, Qt::Key_A, 2, 0, 0, 0},
        {"free, Return", true, false, false, false, Qt::Key_Return, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // One filter serves all rows, so all four conditions are set each time; otherwise standby
        // from one row would leak into the next.
        filter_.connectionStatusChanged(c.connected);
        filter_.upgradeStateChanged(c.upgrading, 7);
        filter_.operationStatusChanged(c.standby);
        filter_.lockedStatusChanged(c.locked);
        // Cleared after the conditions are set, so that only what the key itself causes is
        // counted.
        recorder_.keys.clear();
        warnings_.clear();
        wakeUps_.clear();
        selections_.clear();
        pressAndRelease(c.key);
        EXPECT_EQ(recorder_.keys.size(), c.reachesScreen) << c.name;
        EXPECT_EQ(selections_.size(), c.reachesLogic) << c.name;
        EXPECT_EQ(warnings_.size(), c.warnings) << c.name;
        EXPECT_EQ(wakeUps_.size(), c.wakeUps) << c.name;
        // Back to idle for the next case.
        logic_.connectionStatusChanged(false);
    }
}

TEST_F(ControlLockFilterTest, WhileLockedThePanelLockButtonStillReachesTheLogic)
{
    filter_.connectionStatusChanged(true);
    filter_.lockedStatusChanged(true);
    QSignalSpy requests(&logic_, &FrontLogic::controlLockStatusChanged);
    // The release is held back until the request has come, because the button must stay down
    // during the wait.
    postKeyToFocus(QEvent::KeyPress, 742);
    QCoreApplication::sendPostedEvents();
    // wait() counts only signals emitted after it starts, so the request has to come from the
    // running event loop and not during delivery of the press.
    ASSERT_TRUE(requests.wait(kTestWaitMs));
    postKeyToFocus(QEvent::KeyRelease, 742);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(warnings_.size(), 0);
    EXPECT_TRUE(recorder_.keys.isEmpty());
}

TEST_F(ControlLockFilterTest, OtherEventsPassInEveryCondition)
{
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QEvent paint(QEvent::Paint);
    QEvent timer(QEvent::Timer);
    // The cast gives the braced list a single element type; a QMouseEvent* beside QEvent* would
    // not deduce.
    for (QEvent* event : {static_cast<QEvent*>(&click), &paint, &timer}) {
        EXPECT_FALSE(filter_.eventFilter(&recorder_, event)) << event->type();
    }
}

// Qt offers a key the child does not accept to its parent, and the same event then passes the
// application filter a second time. The first decision must hold: the press was let through while
// unlocked, so the parent gets it too, without a warning, although the lock is on by then.
TEST_F(ControlLockFilterTest, AKeyOfferedAgainOnItsWayToTheParentIsNotDecidedAgain)
{
    filter_.connectionStatusChanged(true);
    KeyRecorder parent;
    auto* child = new KeyRecorder(&parent, false);
    ASSERT_TRUE(child->takeFocus());
    // The lock comes on while the child handles the key it passes on.
    child->onKey = [this] { filter_.lockedStatusChanged(true); };
    postKeyToFocus(QEvent::KeyPress, Qt::Key_A);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(child->keys, QStringList{"press 65"});
    EXPECT_EQ(parent.keys, QStringList{"press 65"});
    EXPECT_EQ(warnings_.size(), 0);
    // The next key is a new one.
    postKeyToFocus(QEvent::KeyRelease, Qt::Key_A);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(warnings_.size(), 1);
}

}  // namespace

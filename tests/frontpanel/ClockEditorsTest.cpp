// The time and the date editor against the fake daemon's clock: the fields
// come from the answer of the opening, the other half from the per-second
// notifications, and Save writes both through the clock's method; a clock
// the daemon no longer has leaves nothing to save.
#include "ScreenTestSupport.h"
#include "frontpanel/protocol/PropertyTable.h"
#include "frontpanel/screens/ScreenData.h"
#include "frontpanel/screens/ScreenSetDate.h"
#include "frontpanel/screens/ScreenSetTime.h"
#include "frontpanel/widgets/NavigationManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kClock = QStringLiteral("/MANAGEMENT/DATETIME.CurrentTime");
// %1 takes the timestamp. NNNN stands where the request number goes, so the expectations don't
// depend on how many requests went before.
const QString kSetTime = QStringLiteral("NNNN#CALL /MANAGEMENT/DATETIME:setTime(%1)");

// Each test starts with the "Time and Date" menu open. An editor is opened above it, so top()
// returning root_ shows that the editor has closed.
class ClockEditorsTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        root_ = openRootMenu(QStringLiteral("Time and Date"));
    }
    void openClock(ScreenClockEditor* editor, const QString& title)
    {
        editor->setTitle(title);
        // The property has to be set before the opening, which sends the GET for its path and the
        // OPEN for its node.
        editor->setProperty(&propCurrentTime);
        open(editor);
    }
    // The daemon's notification, once the editor has taken it.
    void tick(ScreenClockEditor* editor, const QString& value, const QString& kept)
    {
        // The wait ends as soon as the kept half equals `kept`. A value that was already kept
        // before would end it at once, without showing that this notification was taken.
        daemon_.send("CHG " + kClock + "=" + value + "\r\n");
        ASSERT_TRUE(processEventsUntil([&] { return editor->keptHalf() == kept; }))
            << editor->keptHalf().toStdString();
    }
    void waitForFields(ScreenClockEditor* editor, const QStringList& texts)
    {
        // Fields keep their texts after a closing, so this wait proves an answer arrived only when
        // the expected texts differ from those already shown.
        ASSERT_TRUE(processEventsUntil([&] { return editor->shownTexts() == texts; }))
            << editor->shownTexts().join(' ').toStdString();
    }

    ScreenData* root_ = nullptr;
};

// One run of an editor: open, take a notification, press the keys, compare the call.
// HourUpAfterMidnight opens at 14:07:09 and is notified of 2024-03-06T00:00:01. The hour goes up
// to 15 and the date comes from the notification, which gives "2024-03-06T15:07:09".
struct ClockCase
{
    const char* name;
    // True runs the date editor, which edits the date and keeps the time; false runs the time
    // editor, which does the reverse.
    bool date;
    const char* value;         // the answer of the opening
    const char* notification;  // the one that follows
    // Return enters a field and Return again leaves it. Inside a field D steps up, while Q and A
    // step down; outside, D moves the cursor on. "Return D D Escape" raises 14 to 16 and then puts
    // 14 back, because Escape inside a field drops the change.
    const char* keys;
    // Fields stop at their limits without a carry: minute 59 stays 59 and the hour is untouched. A
    // stepped field is padded, so "7" becomes "08". The day is checked against 31 only, so
    // February 30 steps to "2024-02-31".
    const char* written;  // the argument of setTime
};

// The cursor starts on the leftmost field; three downs reach Save.
const ClockCase kClockCases[] = {
    {"HourUpAfterMidnight", false, "2024-03-05T14:07:09", "2024-03-06T00:00:01",
     "Return D Return D D D Return", "2024-03-06T15:07:09"},
    {"MinuteStopsAt59", false, "2024-03-05T14:59:09", "2024-03-05T14:59:10",
     "D Return D Return D D Return", "2024-03-05T14:59:09"},
    {"HourStopsAt00", false, "2024-03-05T00:07:09", "2024-03-05T00:07:10",
     "Return Q Return D D D Return", "2024-03-05T00:07:09"},
    {"HourGetsItsLeadingZero", false, "2024-03-05T7:07:09", "2024-03-05T07:07:10",
     "Return D Return D D D Return", "2024-03-05T08:07:09"},
    {"SecondStopsAt59", false, "2024-03-05T14:07:58", "2024-03-05T14:07:59",
     "D D Return E Return D Return", "2024-03-05T14:07:59"},
    {"EscapeRestoresTheField", false, "2024-03-05T14:07:09", "2024-03-05T14:07:10",
     "Return D D Escape D D D Return", "2024-03-05T14:07:09"},
    {"YearKeepsFourDigits", true, "2024-03-05T14:07:09", "2024-03-05T10:11:12",
     "Return D Return D D D Return", "2025-03-05T10:11:12"},
    {"MonthStopsAt12", true, "2024-12-05T14:07:09", "2024-12-05T14:07:10",
     "D Return D Return D D Return", "2024-12-05T14:07:10"},
    {"DayStopsAt01", true, "2024-03-01T14:07:09", "2024-03-01T14:07:10",
     "D D Return A Return D Return", "2024-03-01T14:07:10"},
    {"NoDayCheckAgainstTheMonth", true, "2024-02-30T14:07:09", "2024-03-01T14:07:10",
     "D D Return D Return D Return", "2024-02-31T14:07:10"},
};

class ClockEditorKeys : public ClockEditorsTest, public ::testing::WithParamInterface<ClockCase>
{
};

}  // namespace

TEST_P(ClockEditorKeys, SaveWritesTheEditedHalfWithTheNotifiedOne)
{
    const ClockCase& c = GetParam();
    // Set before the opening, because the answer to the opening's GET is what fills the fields.
    daemon_.setValue(kClock, QString::fromLatin1(c.value), false);
    std::unique_ptr<ScreenClockEditor> editor;
    if (c.date) {
        editor = std::make_unique<ScreenSetDate>(display_.get());
    } else {
        editor = std::make_unique<ScreenSetTime>(display_.get());
    }
    openClock(editor.get(), QStringLiteral("Clock"));
    // The GET fetches the value once, while the OPEN on the node brings the notifications. Taking
    // both here leaves only the requests of Save for the check at the end.
    EXPECT_EQ(requestsSent(2), QStringList({"NNNN#GET " + kClock, "OPEN /MANAGEMENT/DATETIME"}));
    const QString value = QString::fromLatin1(c.value);
    const int t = value.indexOf(QLatin1Char('T'));
    // For "2024-03-05T14:07:09" the T is at index 10: the first 10 characters split into the date
    // fields, the text from index 11 into the time fields. The answer is shown as it came, so
    // "7:07:09" gives a "7" without padding.
    waitForFields(editor.get(), c.date ? value.left(t).split('-') : value.mid(t + 1).split(':'));
    const QString notification = QString::fromLatin1(c.notification);
    const int n = notification.indexOf(QLatin1Char('T'));
    // The halves swap here: the date editor waits for the time and the time editor for the date.
    // Without this notification the kept half would be unknown and Save would write nothing.
    tick(editor.get(), notification, c.date ? notification.mid(n + 1) : notification.left(n));

    pressKeys(QString::fromLatin1(c.keys));
    EXPECT_EQ(requestsBeforeWitness(), QStringList({kSetTime.arg(QString::fromLatin1(c.written)),
                                                    "CLOSE /MANAGEMENT/DATETIME"}));
    EXPECT_EQ(top(), root_);
}

// The empty prefix leaves the case name as the only addition to the test's name, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, ClockEditorKeys, ::testing::ValuesIn(kClockCases),
                         [](const ::testing::TestParamInfo<ClockCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(ClockEditorsTest, TheFieldsStayWhileTheNotificationsRenewTheKeptHalf)
{
    daemon_.setValue(kClock, QStringLiteral("2024-03-05T14:07:09"), false);
    ScreenSetTime time(display_.get());
    openClock(&time, QStringLiteral("Time"));
    waitForFields(&time, {"14", "07", "09"});
    tick(&time, QStringLiteral("2024-03-05T14:07:10"), QStringLiteral("2024-03-05"));
    // Midnight passes while the editor is open: the kept date moves on to 2024-03-06, but the time
    // being edited must not change under the user's hands.
    tick(&time, QStringLiteral("2024-03-06T00:00:00"), QStringLiteral("2024-03-06"));
    EXPECT_EQ(time.shownTexts(), QStringList({"14", "07", "09"}));
    EXPECT_EQ(topTexts(), QStringList({"TIME", "14", ":", "07", ":", "09", "Back", "Save"}));
    EXPECT_TRUE(matchesReference(screenshot(&time), QStringLiteral("time-editor")));

    // A notification without a time still names the date; one of another
    // property names nothing.
    time.propertyChanged(kClock, QStringLiteral("2024-03-07"));
    EXPECT_EQ(time.keptHalf(), "2024-03-07");
    time.propertyChanged(QStringLiteral("/MANAGEMENT/DATETIME.Uptime"), QStringLiteral("1T2"));
    // "1T2" would split into a date "1" and a time "2", so only the comparison of the path keeps
    // it out.
    EXPECT_EQ(time.keptHalf(), "2024-03-07");
    // An answer without a time, or without three parts, fills nothing.
    for (const char* wrong : {"2024-03-05", "2024-03-05T10:11", "2024-03-05T1:2:3:4"}) {
        time.propertyReceived(kClock, QString::fromLatin1(wrong));
    }
    EXPECT_EQ(time.shownTexts(), QStringList({"14", "07", "09"}));

    ScreenSetDate date(display_.get());
    // This editor is never opened. Its property alone is enough for the direct calls below to
    // match the path.
    date.setProperty(&propCurrentTime);
    date.propertyChanged(kClock, QStringLiteral("2024-03-05T14:07:09"));
    date.propertyChanged(kClock, QStringLiteral("2024-03-06"));
    // The second notification has no time in it, so the time of the first one stays.
    EXPECT_EQ(date.keptHalf(), "14:07:09");
    // The date editor needs only the part before the T, so an answer without a time fills it.
    // "2024-12" has two parts instead of three and changes nothing.
    date.propertyReceived(kClock, QStringLiteral("2024-12-31"));
    EXPECT_EQ(date.shownTexts(), QStringList({"2024", "12", "31"}));
    date.propertyReceived(kClock, QStringLiteral("2024-12T10:11:12"));
    EXPECT_EQ(date.shownTexts(), QStringList({"2024", "12", "31"}));
}

TEST_F(ClockEditorsTest, SaveWritesNothingUntilTheFieldsAndTheKeptHalfAreKnown)
{
    // The daemon takes the requests but stays silent, so the GET remains open until the test
    // answers it by hand.
    daemon_.setAnswering(false);
    ScreenSetTime time(display_.get());
    openClock(&time, QStringLiteral("Time"));
    // Stepped before any value, a field starts from its minimum.
    pressKeys(QStringLiteral("Return D Return"));
    // The hour goes from its minimum 00 to 01, while the untouched fields stay empty.
    EXPECT_EQ(time.shownTexts(), QStringList({"01", "", ""}));
    pressKeys(QStringLiteral("D D D Return"));
    EXPECT_EQ(requestsBeforeWitness(),
              QStringList({"NNNN#GET " + kClock, "OPEN /MANAGEMENT/DATETIME"}));
    EXPECT_EQ(top(), &time);

    // The fields of the opening, but no date yet: no "T09:30:00".
    answer(kClock, QStringLiteral("2024-03-05T09:30:00"));
    waitForFields(&time, {"09", "30", "00"});
    // The cursor still rests on Save from the attempt before, so Return alone presses it.
    pressKeys(QStringLiteral("Return"));
    EXPECT_TRUE(requestsBeforeWitness().isEmpty());
    EXPECT_EQ(top(), &time);

    // This supplies the missing date. Its second 01 does not reach the fields, so the call below
    // still says 09:30:00.
    tick(&time, QStringLiteral("2024-03-05T09:30:01"), QStringLiteral("2024-03-05"));
    pressKeys(QStringLiteral("Return"));
    EXPECT_EQ(requestsBeforeWitness(),
              QStringList({kSetTime.arg("2024-03-05T09:30:00"), "CLOSE /MANAGEMENT/DATETIME"}));
    // The closing slide has to end before the same editor is opened again.
    waitForSlide(&time);

    // Reopened: the kept date survives, but the fields of the last opening
    // are not this opening's, so Save waits for the answer again.
    openClock(&time, QStringLiteral("Time"));
    EXPECT_EQ(time.shownTexts(), QStringList({"09", "30", "00"}));
    // The opening has put the cursor back on the leftmost field, so it takes three downs again to
    // reach Save.
    pressKeys(QStringLiteral("D D D Return"));
    EXPECT_EQ(requestsBeforeWitness(),
              QStringList({"NNNN#GET " + kClock, "OPEN /MANAGEMENT/DATETIME"}));
    answer(kClock, QStringLiteral("2024-03-05T09:45:00"));
    waitForFields(&time, {"09", "45", "00"});
    pressKeys(QStringLiteral("Return"));
    EXPECT_EQ(requestsBeforeWitness(),
              QStringList({kSetTime.arg("2024-03-05T09:45:00"), "CLOSE /MANAGEMENT/DATETIME"}));
}

TEST_F(ClockEditorsTest, TheDateEditorWritesTheTimeOfTheLastNotification)
{
    daemon_.setValue(kClock, QStringLiteral("2025-01-02T09:00:00"), false);
    ScreenSetDate date(display_.get());
    openClock(&date, QStringLiteral("Date"));
    waitForFields(&date, {"2025", "01", "02"});
    EXPECT_EQ(topTexts(), QStringList({"DATE", "2025", "-", "01", "-", "02", "Back", "Save"}));
    EXPECT_TRUE(matchesReference(screenshot(&date), QStringLiteral("date-editor")));
    // Two notifications in a row: the call below must carry 10:11:12, the time of the later one.
    tick(&date, QStringLiteral("2025-01-02T10:11:11"), QStringLiteral("10:11:11"));
    tick(&date, QStringLiteral("2025-01-02T10:11:12"), QStringLiteral("10:11:12"));
    // No field is entered, so the three downs only move the cursor and the date is written as it
    // was received.
    pressKeys(QStringLiteral("D D D Return"));
    EXPECT_EQ(requestsBeforeWitness(),
              QStringList({"NNNN#GET " + kClock, "OPEN /MANAGEMENT/DATETIME",
                           kSetTime.arg("2025-01-02T10:11:12"), "CLOSE /MANAGEMENT/DATETIME"}));

    // Back and Escape write nothing and end the subscription.
    for (const char* keys : {"D D D D Return", "Return D Return Escape"}) {
        // Title and property survive a closing, so opening again needs neither.
        open(&date);
        waitForFields(&date, {"2025", "01", "02"});
        // The fourth down goes past Save to Back. In the other sequence the second Return has
        // already accepted the year 2026; Escape outside a field then closes the editor and the
        // change is dropped.
        pressKeys(QString::fromLatin1(keys));
        EXPECT_EQ(requestsBeforeWitness(),
                  QStringList({"NNNN#GET " + kClock, "OPEN /MANAGEMENT/DATETIME",
                               "CLOSE /MANAGEMENT/DATETIME"}))
            << keys;
        EXPECT_EQ(top(), root_);
        waitForSlide(&date);
    }
}

TEST_F(ClockEditorsTest, TheYearStartsFromItsMinimumBeforeAnyValue)
{
    daemon_.setAnswering(false);
    ScreenSetDate date(display_.get());
    openClock(&date, QStringLiteral("Date"));
    // The year goes from its minimum 1970 to 1971. The month is stepped down from its minimum and
    // stays 01, and the day goes from 01 to 02.
    pressKeys(QStringLiteral("Return D Return D Return A Return D Return D Return"));
    EXPECT_EQ(date.shownTexts(), QStringList({"1971", "01", "02"}));
}

namespace {

// One way of losing the clock: `loss` and `back` are the lines the daemon sends, `backRequests`
// what the editor has to send once the clock returns.
struct ClockLossCase
{
    const char* name;
    const char* loss;
    const char* back;
    QStringList backRequests;
};

// A returning property brings its value along in the NEW line, so nothing needs asking. A
// returning node brings no value and its subscription went with it, so the editor sends OPEN and
// GET again.
const ClockLossCase kClockLossCases[] = {
    {"ItsPropertyIsDeleted",
     "DEL pr /MANAGEMENT/DATETIME.CurrentTime",
     "NEW pr /MANAGEMENT/DATETIME.CurrentTime=2024-03-05T10:00:00",
     {}},
    {"ItsNodeIsDeleted",
     "DEL /MANAGEMENT/DATETIME",
     "NEW /MANAGEMENT/DATETIME",
     {"OPEN /MANAGEMENT/DATETIME", "NNNN#GET " + kClock}},
};

class LostClockValues : public ClockEditorsTest, public ::testing::WithParamInterface<ClockLossCase>
{
};

}  // namespace

// A clock the daemon no longer has empties the fields to "TBD" and takes the
// kept half with them: Save writes nothing until both are known again.
TEST_P(LostClockValues, EmptyTheFieldsAndTheKeptHalfUntilTheClockIsBack)
{
    const ClockLossCase& c = GetParam();
    daemon_.setValue(kClock, QStringLiteral("2024-03-05T09:30:00"), false);
    ScreenSetTime time(display_.get());
    openClock(&time, QStringLiteral("Time"));
    waitForFields(&time, {"09", "30", "00"});
    tick(&time, QStringLiteral("2024-03-05T09:30:01"), QStringLiteral("2024-03-05"));
    daemon_.send(QString::fromLatin1(c.loss) + "\r\n");
    waitForFields(&time, {"TBD", "TBD", "TBD"});
    EXPECT_TRUE(time.keptHalf().isEmpty());
    // Discards the requests of the opening, so that the empty list below speaks for Save alone.
    requestsBeforeWitness();
    pressKeys(QStringLiteral("D D D Return"));
    EXPECT_TRUE(requestsBeforeWitness().isEmpty());
    EXPECT_EQ(top(), &time);

    // The value has to be in place before the NEW line goes out, because in the node case the
    // editor answers that line with a GET.
    daemon_.setValue(kClock, QStringLiteral("2024-03-05T10:00:00"), false);
    daemon_.send(QString::fromLatin1(c.back) + "\r\n");
    waitForFields(&time, {"10", "00", "00"});
    EXPECT_EQ(requestsBeforeWitness(), c.backRequests);
    // The return fills the fields but not the kept half. It takes one more notification before
    // Save, where the cursor still rests, can write.
    tick(&time, QStringLiteral("2024-03-05T10:00:01"), QStringLiteral("2024-03-05"));
    pressKeys(QStringLiteral("Return"));
    EXPECT_EQ(requestsBeforeWitness(),
              QStringList({kSetTime.arg("2024-03-05T10:00:00"), "CLOSE /MANAGEMENT/DATETIME"}));
}

INSTANTIATE_TEST_SUITE_P(, LostClockValues, ::testing::ValuesIn(kClockLossCases),
                         [](const ::testing::TestParamInfo<ClockLossCase>& param) {
                             return std::string(param.param.name);
                         });

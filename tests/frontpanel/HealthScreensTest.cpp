/*
 * Drives the health screens against a scripted daemon and checks their captions, texts, colours,
 * row order and requests. A test stores property values in daemon_, builds a screen and lets it
 * read them, by addHealthNode or by announcing the connection; CHG, DEL and NEW lines then play
 * the daemon's notifications. The work is asynchronous, so a test waits with processEventsUntil
 * for a change it expects and calls settle before checking that nothing changed. Colours are read
 * from the widgets' "state" property, while a screen's status comes from its overall health state
 * or its sub-screens.
 */
#include "ScreenTestSupport.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/screens/ScreenBasicHealth.h"
#include "frontpanel/screens/ScreenBoardsHealth.h"
#include "frontpanel/screens/ScreenHealth.h"
#include "frontpanel/screens/ScreenPowerCombinerHealth.h"
#include "frontpanel/screens/ScreenPowerDrawerHealth.h"
#include "frontpanel/widgets/Collection.h"
#include "frontpanel/widgets/DataLine.h"
#include "frontpanel/widgets/DrawnTexts.h"
#include "frontpanel/widgets/PropertyDisplayLabelHealth.h"
#include "frontpanel/widgets/StatusLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRegExp>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kCecu = QStringLiteral("/HEALTH/CECU");
const QString kRail1V8 = QStringLiteral("/HEALTH/CECU.Voltage2_1V8");

// An unset property gives an invalid QVariant, which toString turns into an empty string; hence ""
// in the table below for "no state set".
QString stateOf(const QWidget* widget)
{
    return widget->property("state").toString();
}

// The caption's row, or null.
DataLine* rowOf(const ScreenData& screen, const QString& caption)
{
    // The first match wins: of two rows with the same caption, such as the CECU node's two
    // "Temp°C", the second cannot be reached this way.
    for (DataLine* row : screen.rows()) {
        if (row->name() == caption) {
            return row;
        }
    }
    return nullptr;
}

// The label beside the caption: a measurement's value or a sub-screen's
// status word.
QLabel* labelOf(const ScreenData& screen, const QString& caption)
{
    DataLine* row = rowOf(screen, caption);
    if (row == nullptr) {
        return nullptr;
    }
    // Items without a widget give null, which qobject_cast passes on, so spacers and other kinds
    // of widget are skipped.
    for (int i = 0; i < row->valueLayout->count(); ++i) {
        if (auto* label = qobject_cast<QLabel*>(row->valueLayout->itemAt(i)->widget())) {
            return label;
        }
    }
    return nullptr;
}

// Keeps the screen's order and repeated captions, so one comparison checks order, number and
// absence of rows.
QStringList captionsOf(const ScreenData& screen)
{
    QStringList captions;
    for (const DataLine* row : screen.rows()) {
        captions.append(row->name());
    }
    return captions;
}

class HealthScreensTest : public ScreenTest
{
protected:
    // The screens were built after the connection; they hear of it now.
    static void announceConnection() { emit Bx3Manager::instance()->connectionStateChanged(true); }
    // Refusal comes first, so that an attempt to connect again after the drop is already turned
    // away.
    void loseConnection()
    {
        daemon_.refuse();
        daemon_.drop();
    }
    // Sends the notification line only; the value stored by setValue stays, and a later GET still
    // answers with that one.
    void change(const QString& path, const QString& value)
    {
        daemon_.send(QStringLiteral("CHG ") + path + QLatin1Char('=') + value +
                     QStringLiteral("\r\n"));
    }
    // Seven properties of one node, of which four become rows: the 0 V rail has an empty caption,
    // Status has too few separators, and OverallHealthState sets the screen's status instead.
    void setMeasurements()
    {
        daemon_.setValue(kRail1V8, QStringLiteral("1.79 V;1.71;1.89;1.62;1.98;1.70;1.90"), false);
        daemon_.setValue(QStringLiteral("/HEALTH/CECU.Voltage1_1V35"),
                         QStringLiteral("1.35 V;1.30;1.40;1.25;1.45;1.34;1.36"), false);
        daemon_.setValue(QStringLiteral("/HEALTH/CECU.Temperature0"),
                         QStringLiteral("41.00 C;0.00;60.00;-5.00;70.00;38.00;45.00"), false);
        daemon_.setValue(QStringLiteral("/HEALTH/CECU.Temperature1"),
                         QStringLiteral("43.00 C;0.00;60.00;-5.00;70.00;38.00;45.00"), false);
        daemon_.setValue(QStringLiteral("/HEALTH/CECU.Voltage3_0V0"),
                         QStringLiteral("0.00 V;0.00;0.00;0.00;0.00;0.00;0.00"), false);
        daemon_.setValue(QStringLiteral("/HEALTH/CECU.Status"), QStringLiteral("a;b;c;d"), false);
        daemon_.setValue(QStringLiteral("/HEALTH/CECU.OverallHealthState"), QStringLiteral("OK"),
                         false);
    }
};

struct MeasurementCase
{
    const char* text;
    const char* shown;
    const char* state;  // "" when no status was set
};

}  // namespace

TEST(HealthMeasurementTest, TheValueIsShownBareAndColouredByItsLimits)
{
    // The fields are the value with its unit, two warning limits, two error limits, and two more
    // that do not affect the colour in these cases. With 1.71;1.89;1.62;1.98, a value of 1.79 lies
    // within the first pair and is normal; 1.65 lies outside it but within 1.62 to 1.98, a
    // warning; 1.60 lies outside both, an error. An empty limit counts as 0, so "3.31 V;;;;" is an
    // error, while "abc" read as 0 leaves 3.31 between 0 and 4.
    const MeasurementCase cases[] = {
        {"1.79 V;1.71;1.89;1.62;1.98;1.70;1.90", "1.79", "normal"},
        {"1.65 V;1.71;1.89;1.62;1.98;1.70;1.90", "1.65", "warning"},
        {"1.60 V;1.71;1.89;1.62;1.98;1.70;1.90", "1.60", "error"},
        {"4.97 V;4.95;5.25;4.85;5.36;4.90;5.01", "4.97", "normal"},
        {"4.90 V;4.95;5.25;4.85;5.36;4.90;5.01", "4.90", "warning"},
        {"4.80 V;4.95;5.25;4.85;5.36;4.80;5.01", "4.80", "error"},
        // A limit counts as inside.
        {"4.95 V;4.95;5.25;4.85;5.36", "4.95", "normal"},
        {"4.85 V;4.95;5.25;4.85;5.36", "4.85", "warning"},
        {" 3120 RPM ;1000;5000;500;6000;0;0", "3120", "normal"},
        // Not a number: NaN is an error, what cannot be read is 0.
        {"nan V;3.20;3.40;3.14;3.47;3.29;3.33", "", "error"},
        {"3.31 V;3.20;nan;nan;nan;3.29;3.33", "3.31", "error"},
        {"V;-1;1;-2;2;0;0", "", "normal"},
        {";;;;;;", "", "normal"},
        {"3.31 V;;;;", "3.31", "error"},
        {"3.31 V;abc;4;x;5", "3.31", "normal"},
        // Three separators or fewer: shown as received.
        {"1.79 V;1.71;1.89;1.62", "1.79 V;1.71;1.89;1.62", ""},
        {"OK", "OK", "normal"},
        {"WARNING", "WARNING", "warning"},
        {"ERROR", "ERROR", "error"},
        {"Error", "Error", ""},
        {"", "", ""},
    };
    for (const MeasurementCase& c : cases) {
        // A new label for each case: a text without limits leaves the state untouched, so a shared
        // label would carry the last colour into the cases that expect "".
        PropertyDisplayLabelHealth label;
        label.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(label.text(), QString::fromUtf8(c.shown)) << c.text;
        EXPECT_EQ(stateOf(&label), QString::fromUtf8(c.state)) << c.text;
    }
}

TEST(HealthMeasurementTest, CaptionsComeFromThePropertyName)
{
    // The part after the underscore is the nominal voltage, with V as the decimal point: 1V35
    // becomes "1.35V" and a bare 5V "5.0V". Temperatures lose their index, names without a voltage
    // stay whole, and 0V0 gives an empty caption, which keeps that rail from getting a row.
    const std::pair<const char*, const char*> cases[] = {
        {"/HEALTH/CECU.Voltage2_1V8", "1.8V"},   {"/HEALTH/CECU.Voltage1_1V35", "1.35V"},
        {"/HEALTH/HSMB.Voltage0_3V3", "3.3V"},   {"/HEALTH/HSMB.Voltage2_12V0", "12.0V"},
        {"/HEALTH/HSMB.Voltage4_1V0", "1.0V"},   {"/HEALTH/HSMB.Voltage5_5V", "5.0V"},
        {"/HEALTH/HSMB.Temperature0", "Temp°C"}, {"/HEALTH/HSMB.Temperature12", "Temp°C"},
        {"/HEALTH/HSMB.FanSpeed0", "FanSpeed0"}, {"/HEALTH/HSMB.Voltage7", "Voltage7"},
        {"/HEALTH/HSMB.Voltage3_0V0", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenBasicHealth::measurementCaption(QString::fromUtf8(c.first)),
                  QString::fromUtf8(c.second))
            << c.first;
    }
}

TEST(HealthMeasurementTest, AStatusWordIsEmptyUntilItsFirstChange)
{
    StatusLabel label;
    EXPECT_EQ(label.text(), QString());
    // Checked with isValid because stateOf cannot tell an unset property from an empty one.
    EXPECT_FALSE(label.property("state").isValid());
    const std::pair<HealthItemBase::HealthStatus, const char*> cases[] = {
        {HealthItemBase::normal, "ok"},
        {HealthItemBase::warning, "warning"},
        {HealthItemBase::error, "error"},
        {HealthItemBase::unknown, "unknown"},
    };
    for (const auto& c : cases) {
        label.setHealthStatus(c.first);
        EXPECT_EQ(label.text(), QString::fromLatin1(c.second));
        // The state name is looked up by the enum's value and can differ from the word shown:
        // normal reads "ok".
        EXPECT_EQ(stateOf(&label), healthStateNames().at(c.first));
    }
}

TEST_F(HealthScreensTest, ANodesAnswersBecomeItsRowsAndNotificationsFollowThem)
{
    setMeasurements();
    ScreenBasicHealth panel(display_.get());
    // Requests the node at once, without an announced connection. The values must be stored
    // before, since the answer to this read is what makes the rows.
    panel.addHealthNode(kCecu);
    ASSERT_TRUE(processEventsUntil([&] { return panel.status == HealthItemBase::normal; }));
    EXPECT_EQ(requestsSent(0), QStringList({"OPEN /HEALTH/CECU", "NNNN#GET /HEALTH/CECU.*"}));
    // In the order of the answer; no row for the 0 V rail nor for a text
    // with three separators.
    EXPECT_EQ(captionsOf(panel), QStringList({"Temp°C", "Temp°C", "1.35V", "1.8V"}));
    EXPECT_EQ(labelOf(panel, QStringLiteral("1.8V"))->text(), QStringLiteral("1.79"));
    EXPECT_EQ(stateOf(labelOf(panel, QStringLiteral("1.8V"))), QStringLiteral("normal"));
    EXPECT_EQ(labelOf(panel, QStringLiteral("Status")), nullptr);

    change(kRail1V8, QStringLiteral("1.65 V;1.71;1.89;1.62;1.98;1.65;1.90"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return labelOf(panel, QStringLiteral("1.8V"))->text() == QStringLiteral("1.65"); }));
    // Text and colour come from the same notification, so no second wait is needed: 1.65 is below
    // the warning limit 1.71 but above the error limit 1.62.
    EXPECT_EQ(stateOf(labelOf(panel, QStringLiteral("1.8V"))), QStringLiteral("warning"));
    change(kRail1V8, QStringLiteral("1.60 V;1.71;1.89;1.62;1.98;1.60;1.90"));
    ASSERT_TRUE(processEventsUntil([&] {
        return stateOf(labelOf(panel, QStringLiteral("1.8V"))) == QStringLiteral("error");
    }));
    // A notification never makes a row; the overall state sets the status.
    change(QStringLiteral("/HEALTH/CECU.Voltage9_2V5"), QStringLiteral("2.5 V;2;3;1;4;2;3"));
    // Sent after the Voltage9_2V5 line on the same connection, so once the status is error that
    // line has been handled too and the row count is conclusive. The overall state takes "Error",
    // a spelling that leaves a measurement label uncoloured.
    change(QStringLiteral("/HEALTH/CECU.OverallHealthState"), QStringLiteral("Error"));
    ASSERT_TRUE(processEventsUntil([&] { return panel.status == HealthItemBase::error; }));
    EXPECT_EQ(panel.rows().size(), 4);
}

TEST_F(HealthScreensTest, TheOverviewRollsUpItsSubScreensAndGoesUnknownWithTheConnection)
{
    setMeasurements();
    daemon_.setValue(QStringLiteral("/HEALTH/HSMB.Temperature0"),
                     QStringLiteral("30.00 C;0.00;60.00;-5.00;70.00;28.00;35.00"), false);
    daemon_.setValue(QStringLiteral("/HEALTH/HSMB.OverallHealthState"), QStringLiteral("OK"),
                     false);
    ScreenHealth health(display_.get());
    // The test owns this label, which then follows the screen's status. Declared after the screen,
    // it is destroyed before it.
    std::unique_ptr<StatusLabel> word(health.createStatusLabel());
    announceConnection();
    ASSERT_TRUE(processEventsUntil(
        [&] { return health.controlPanel()->status == HealthItemBase::normal; }));
    EXPECT_EQ(captionsOf(health), QStringList({"Uptime", "Motherboard", "Control Panel",
                                               "Power Combiner", "IO Boards"}));
    EXPECT_EQ(labelOf(health, QStringLiteral("Control Panel"))->text(), QStringLiteral("ok"));
    EXPECT_EQ(word->text(), QStringLiteral("ok"));

    // One child at warning is enough: the worst known child decides the status of the overview.
    change(QStringLiteral("/HEALTH/CECU.OverallHealthState"), QStringLiteral("Warning"));
    ASSERT_TRUE(processEventsUntil([&] { return word->text() == QStringLiteral("warning"); }));
    QLabel* controlPanel = labelOf(health, QStringLiteral("Control Panel"));
    EXPECT_EQ(controlPanel->text(), QStringLiteral("warning"));
    EXPECT_EQ(stateOf(controlPanel), QStringLiteral("warning"));
    EXPECT_EQ(stateOf(word.get()), QStringLiteral("warning"));
    // Children still unknown are left out; a better child changes nothing.
    change(QStringLiteral("/HEALTH/HSMB.OverallHealthState"), QStringLiteral("OK"));
    // The value 1 lies outside both 2 to 3 and 4 to 5, an error for the measurement, yet the
    // status stays at warning: a measurement colours its own label and does not feed the roll-up.
    change(QStringLiteral("/HEALTH/CECU.Temperature0"), QStringLiteral("1;2;3;4;5"));
    // No change is expected, so there is no condition to wait for; settle lets both notifications
    // be handled before the check.
    settle();
    EXPECT_EQ(health.status, HealthItemBase::warning);

    daemon_.setValue(QStringLiteral("/MANAGEMENT/DATETIME.Uptime"), QStringLiteral("3d 04:05"),
                     false);
    health.setTitle(QStringLiteral("Health"));
    // As the main menu row that opens it does.
    health.setInstance(QString());
    open(&health);
    ASSERT_TRUE(
        processEventsUntil([&] { return topTexts().contains(QStringLiteral("3d 04:05")); }));
    EXPECT_TRUE(matchesReference(screenshot(&health), QStringLiteral("health-list")));
    close(&health);

    loseConnection();
    ASSERT_TRUE(processEventsUntil([&] { return word->text() == QStringLiteral("unknown"); }));
    // The pointer was taken before the loss: the overview keeps its rows and labels and changes
    // their words, while the sub-screens drop the rows they had read.
    EXPECT_EQ(controlPanel->text(), QStringLiteral("unknown"));
    EXPECT_EQ(health.rows().size(), 5);
    for (ScreenData* child : {static_cast<ScreenData*>(health.motherboard()),
                              static_cast<ScreenData*>(health.controlPanel()),
                              static_cast<ScreenData*>(health.powerCombiner()),
                              static_cast<ScreenData*>(health.ioBoards())}) {
        EXPECT_TRUE(child->rows().isEmpty());
    }
}

// In slot order, whatever order the boards come up in and however often
// one drops and returns: on the LCD and for the cursor alike.
TEST_F(HealthScreensTest, TheBoardsScreenListsOperationalBoardsInSlotOrder)
{
    // The children cover a board still booting, one in operation, an empty slot, and PSU, whose
    // node is not opened at all.
    daemon_.setChildren(QStringLiteral("/SYS"), {"IB1", "OB3", "PSU", "LS2"});
    daemon_.setValue(QStringLiteral("/SYS/IB1.Status"), QStringLiteral("Booting"), false);
    daemon_.setValue(QStringLiteral("/SYS/OB3.Status"), QStringLiteral("Operational"), false);
    daemon_.setValue(QStringLiteral("/SYS/LS2.Status"), QStringLiteral("Empty"), false);
    daemon_.setValue(QStringLiteral("/HEALTH/OB3.OverallHealthState"), QStringLiteral("OK"), false);
    daemon_.setValue(QStringLiteral("/HEALTH/IB1.OverallHealthState"), QStringLiteral("Warning"),
                     false);
    ScreenBoardsHealth boards(display_.get());
    std::unique_ptr<StatusLabel> word(boards.createStatusLabel());
    announceConnection();
    // IB1's stored "Warning" does not count yet, because the board is still booting; the word
    // comes from OB3 alone.
    ASSERT_TRUE(processEventsUntil([&] { return word->text() == QStringLiteral("ok"); }));
    EXPECT_EQ(captionsOf(boards), QStringList({"OB3"}));
    const QStringList requests = requestsSent(0);
    EXPECT_EQ(requests.mid(0, 4), QStringList({"NNNN#GET /SYS", "OPEN /SYS/IB1",
                                               "NNNN#GET /SYS/IB1.Status", "OPEN /SYS/OB3"}));
    EXPECT_TRUE(requests.contains(QStringLiteral("OPEN /HEALTH/OB3")));
    EXPECT_TRUE(requests.contains(QStringLiteral("NNNN#GET /HEALTH/OB3.*")));
    EXPECT_FALSE(requests.contains(QStringLiteral("OPEN /SYS/PSU")));

    change(QStringLiteral("/SYS/IB1.Status"), QStringLiteral("Operational"));
    // The repeated status must not add a second row; inOrder would then find IB1 twice.
    change(QStringLiteral("/SYS/IB1.Status"), QStringLiteral("Operational"));
    ASSERT_TRUE(processEventsUntil([&] { return word->text() == QStringLiteral("warning"); }));
    // Compares three views of the list: the rows, the texts drawn on the LCD and the cursor's
    // collections. A row put in its place in one but at the end of another fails here. The cursor
    // may hold more collections after the boards, hence the mid.
    const auto inOrder = [&boards](const QStringList& names) {
        QList<Collection*> collections;
        for (const DataLine* row : boards.rows()) {
            collections.append(row->collection);
        }
        return captionsOf(boards) == names &&
               drawnTexts(&boards).filter(QRegExp("^(IB|OB|LS)")) == names &&
               boards.cursor().collections().mid(0, names.size()) == collections;
    };
    boards.show();
    EXPECT_TRUE(processEventsUntil([&] {
        return inOrder({"IB1", "OB3"});
    })) << drawnTexts(&boards).join(' ').toStdString();
    change(QStringLiteral("/SYS/LS2.Status"), QStringLiteral("Operational"));
    ASSERT_TRUE(processEventsUntil([&] { return boards.rows().size() == 3; }));
    // Leaving the operational state takes the row away. The row made on return has to go back to
    // the front, not to the end.
    change(QStringLiteral("/SYS/IB1.Status"), QStringLiteral("Connecting"));
    ASSERT_TRUE(processEventsUntil([&] { return boards.rows().size() == 2; }));
    change(QStringLiteral("/SYS/IB1.Status"), QStringLiteral("Operational"));
    ASSERT_TRUE(processEventsUntil([&] { return boards.rows().size() == 3; }));
    // LS2 follows OB3, so slot order is not alphabetical order.
    EXPECT_TRUE(processEventsUntil([&] {
        return inOrder({"IB1", "OB3", "LS2"});
    })) << drawnTexts(&boards).join(' ').toStdString();
    change(QStringLiteral("/SYS/LS2.Status"), QStringLiteral("Error"));
    change(QStringLiteral("/SYS/IB1.Status"), QStringLiteral("Error"));
    ASSERT_TRUE(processEventsUntil([&] { return boards.rows().size() == 1; }));
    change(QStringLiteral("/SYS/OB3.Status"), QStringLiteral("Error"));
    // Without a board there is nothing to roll up, and the status falls back to unknown instead of
    // keeping the last one.
    ASSERT_TRUE(processEventsUntil([&] { return word->text() == QStringLiteral("unknown"); }));
    EXPECT_TRUE(boards.rows().isEmpty());
}

// A board's slot node is opened for its status alone: its going and coming
// back is no overall state of the screen's, neither lost nor read again.
TEST_F(HealthScreensTest, ABoardsSlotNodeThatGoesAndComesBackLeavesTheStatusAsItIs)
{
    daemon_.setChildren(QStringLiteral("/SYS"), {"IB1"});
    daemon_.setValue(QStringLiteral("/SYS/IB1.Status"), QStringLiteral("Operational"), false);
    daemon_.setValue(QStringLiteral("/HEALTH/IB1.OverallHealthState"), QStringLiteral("Warning"),
                     false);
    ScreenBoardsHealth boards(display_.get());
    std::unique_ptr<StatusLabel> word(boards.createStatusLabel());
    announceConnection();
    ASSERT_TRUE(processEventsUntil([&] { return word->text() == QStringLiteral("warning"); }));
    settle();
    // Called for its effect: earlier requests are taken away, so the last check sees just those
    // caused by DEL and NEW.
    requestsSent(0);

    daemon_.send(QStringLiteral("DEL /SYS/IB1\r\nNEW /SYS/IB1\r\n"));
    settle();
    EXPECT_EQ(boards.status, HealthItemBase::warning);
    EXPECT_EQ(word->text(), QStringLiteral("warning"));
    // The slot node is opened again, but neither its status nor the health node is read a second
    // time.
    EXPECT_EQ(requestsBeforeWitness(), QStringList({"OPEN /SYS/IB1"}));
}

TEST_F(HealthScreensTest, ABoardGoneWhileItsAnswerIsOnTheWayIsNeverCalled)
{
    daemon_.setChildren(QStringLiteral("/SYS"), {"OB3"});
    daemon_.setValue(QStringLiteral("/SYS/OB3.Status"), QStringLiteral("Operational"), false);
    daemon_.setValue(QStringLiteral("/HEALTH/OB3.Temperature0"),
                     QStringLiteral("30.00 C;0.00;60.00;-5.00;70.00;28.00;35.00"), false);
    ScreenBoardsHealth boards(display_.get());
    // With automatic answers off, the test replies to each GET by hand and decides which answer
    // comes late. The line counts to wait for are 1 for the list of children, 3 once the slot node
    // is opened and its status asked for, and 5 after the same two requests for the health node.
    daemon_.setAnswering(false);
    announceConnection();
    ASSERT_TRUE(daemon_.waitForLines(1));
    QStringList requests = daemon_.requests();
    daemon_.answer(requests.last(), {QStringLiteral("n- /SYS/OB3")});
    ASSERT_TRUE(daemon_.waitForLines(3));
    daemon_.answer(daemon_.requests().last(), {QStringLiteral("pr /SYS/OB3.Status=Operational")});
    ASSERT_TRUE(daemon_.waitForLines(5));
    ASSERT_EQ(boards.rows().size(), 1);
    // A QPointer turns null when its object is destroyed, so the wait below sees the deletion
    // without touching the dead screen.
    const QPointer<ScreenBasicHealth> board = boards.submenu(QStringLiteral("OB3"));
    // Kept because the answer has to name this very request after its screen is gone.
    const QString inFlight = daemon_.requests().last();
    EXPECT_TRUE(inFlight.endsWith(QStringLiteral("#GET /HEALTH/OB3.*")));

    change(QStringLiteral("/SYS/OB3.Status"), QStringLiteral("Error"));
    ASSERT_TRUE(processEventsUntil([&] { return board.isNull(); }));
    // The receiver of this answer no longer exists; passing it on would be a call on a destroyed
    // object.
    daemon_.answer(inFlight, {QStringLiteral("pr /HEALTH/OB3.Temperature0=") +
                              daemon_.value(QStringLiteral("/HEALTH/OB3.Temperature0"))});
    // An answer sent after the late one is handled after it.
    RecordingSink witness;
    witness.get(QStringLiteral("/SYS.Witness"));
    // Seven lines: the five from before, the CLOSE of the health node and the GET of the witness.
    ASSERT_TRUE(daemon_.waitForLines(7));
    daemon_.answer(daemon_.requests().last(), {QStringLiteral("pr /SYS.Witness=1")});
    ASSERT_TRUE(processEventsUntil([&] { return !witness.calls.isEmpty(); }));
    EXPECT_EQ(daemon_.requests().count(QStringLiteral("CLOSE /HEALTH/OB3")), 1);
    EXPECT_TRUE(boards.rows().isEmpty());
}

TEST_F(HealthScreensTest, TheCombinerShowsTheSecondTrayOnlyWhenItIsEnabled)
{
    for (const char* enabled : {"false", "true"}) {
        daemon_.setValue(QStringLiteral("/HEALTH/POWERDRAWER2.Enabled"),
                         QString::fromLatin1(enabled), false);
        ScreenPowerCombinerHealth combiner(display_.get());
        announceConnection();
        const QStringList expected = QString::fromLatin1(enabled) == QLatin1String("true")
                                         ? QStringList({"Main Power Tray", "Secondary Power Tray"})
                                         : QStringList({"Main Power Tray"});
        ASSERT_TRUE(processEventsUntil([&] { return captionsOf(combiner) == expected; }))
            << enabled;
        // For "false" the wait can end before Enabled has been answered, as the list without the
        // second tray may already match. Settling and comparing again catches a row that comes
        // late.
        settle();
        EXPECT_EQ(captionsOf(combiner), expected) << enabled;
        takeRequests();
    }
}

TEST_F(HealthScreensTest, ATrayShowsItsStateAndItsMeasurementsWhilePresent)
{
    const QString tray = QStringLiteral("/HEALTH/POWERDRAWER1");
    daemon_.setValue(tray + QStringLiteral(".PowerDrawerState"), QStringLiteral("Operational"),
                     false);
    daemon_.setValue(tray + QStringLiteral(".Voltage0_12V0"),
                     QStringLiteral("12.01 V;11.50;12.50;11.00;13.00;11.90;12.10"), false);
    daemon_.setValue(tray + QStringLiteral(".OverallHealthState"), QStringLiteral("OK"), false);
    ScreenBasicHealth parent(display_.get());
    ScreenPowerDrawerHealth drawer(display_.get());
    // Gives the parent a row whose label shows the drawer's word. For a tray that is the received
    // PowerDrawerState, not "ok" or "warning".
    parent.addSubmenu(QStringLiteral("Main Power Tray"), &drawer);
    drawer.addHealthNode(tray);
    QLabel* word = labelOf(parent, QStringLiteral("Main Power Tray"));
    ASSERT_TRUE(processEventsUntil([&] { return captionsOf(drawer) == QStringList({"12.0V"}); }));
    EXPECT_EQ(word->text(), QStringLiteral("Operational"));
    EXPECT_EQ(stateOf(word), QStringLiteral("normal"));

    // An overall "Warning" sets the status without a request. Each overall
    // "OK" of the two answers above read the state once more: let those end.
    settle();
    settle();
    takeRequests();
    change(tray + QStringLiteral(".OverallHealthState"), QStringLiteral("Warning"));
    ASSERT_TRUE(processEventsUntil([&] { return drawer.status == HealthItemBase::warning; }));
    settle();
    // The one request left is settle's own witness; the overall "Warning" caused none.
    EXPECT_EQ(requestsSent(0), QStringList({"NNNN#GET /SYS.Witness"}));

    change(tray + QStringLiteral(".PowerDrawerState"), QStringLiteral("No power"));
    ASSERT_TRUE(processEventsUntil([&] { return word->text() == QStringLiteral("No power"); }));
    // "No power" changes the word alone; the status and the rows stay.
    EXPECT_EQ(drawer.status, HealthItemBase::warning);
    EXPECT_EQ(captionsOf(drawer), QStringList({"12.0V"}));

    // An overall "OK" reads the tray state again; "Not present" drops the rows.
    takeRequests();
    // The new tray state is stored without a CHG line of its own, so the screen learns of it by
    // reading again, which the overall "OK" sets off.
    daemon_.setValue(tray + QStringLiteral(".PowerDrawerState"), QStringLiteral("Not present"),
                     false);
    change(tray + QStringLiteral(".OverallHealthState"), QStringLiteral("OK"));
    ASSERT_TRUE(processEventsUntil([&] { return word->text() == QStringLiteral("Not present"); }));
    EXPECT_EQ(requestsSent(0), QStringList({"NNNN#GET /HEALTH/POWERDRAWER1.PowerDrawerState"}));
    // The status follows the overall "OK" even though the tray is absent.
    EXPECT_EQ(drawer.status, HealthItemBase::normal);
    EXPECT_TRUE(drawer.rows().isEmpty());
}

TEST_F(HealthScreensTest, AMeasurementThatLosesItsFieldsKeepsItsRowAndItsColour)
{
    setMeasurements();
    ScreenBasicHealth panel(display_.get());
    panel.addHealthNode(kCecu);
    ASSERT_TRUE(processEventsUntil([&] { return panel.rows().size() == 4; }));
    // Brought to warning first, so that a colour that is kept can be told from one reset to normal
    // or to none.
    change(kRail1V8, QStringLiteral("1.65 V;1.71;1.89;1.62;1.98;1.65;1.90"));
    ASSERT_TRUE(processEventsUntil([&] {
        return stateOf(labelOf(panel, QStringLiteral("1.8V"))) == QStringLiteral("warning");
    }));
    // Shown as it comes; only a known word would change the colour.
    for (const char* text : {"1.7", "", ";", "n/a;x", "1;2;3"}) {
        // None of these texts has the four separators a measurement needs; "1;2;3" has two.
        change(kRail1V8, QString::fromLatin1(text));
        settle();
        EXPECT_EQ(labelOf(panel, QStringLiteral("1.8V"))->text(), QString::fromLatin1(text));
        EXPECT_EQ(stateOf(labelOf(panel, QStringLiteral("1.8V"))), QStringLiteral("warning"))
            << text;
    }
    EXPECT_EQ(panel.rows().size(), 4);
}

// A measurement the daemon no longer has reads "TBD" in no colour, and a
// node that is gone takes the screen's status to unknown; both follow the
// values that come again.
TEST_F(HealthScreensTest, AMeasurementWhoseValueIsGoneReadsUnknown)
{
    setMeasurements();
    ScreenBasicHealth panel(display_.get());
    panel.addHealthNode(kCecu);
    ASSERT_TRUE(processEventsUntil([&] { return panel.rows().size() == 4; }));
    ASSERT_EQ(panel.status, HealthItemBase::normal);
    // Held through the whole test: the row and its label have to outlive the loss of the property
    // and of the node.
    const QLabel* rail = labelOf(panel, QStringLiteral("1.8V"));

    // "DEL pr" removes a single property. The overall state is not touched, so the status stays
    // normal while the label goes unknown.
    daemon_.send(QStringLiteral("DEL pr /HEALTH/CECU.Voltage2_1V8\r\n"));
    settle();
    EXPECT_EQ(rail->text(), QStringLiteral("TBD"));
    EXPECT_EQ(stateOf(rail), QStringLiteral("unknown"));
    EXPECT_EQ(panel.status, HealthItemBase::normal);
    // The line carries the value itself: 1.65 is shown although 1.79 is still the stored one.
    daemon_.send(QStringLiteral(
        "NEW pr /HEALTH/CECU.Voltage2_1V8=1.65 V;1.71;1.89;1.62;1.98;1.65;1.90\r\n"));
    settle();
    EXPECT_EQ(rail->text(), QStringLiteral("1.65"));
    EXPECT_EQ(stateOf(rail), QStringLiteral("warning"));

    // The whole node: every measurement and the overall state.
    daemon_.send(QStringLiteral("DEL /HEALTH/CECU\r\n"));
    settle();
    EXPECT_EQ(rail->text(), QStringLiteral("TBD"));
    EXPECT_EQ(labelOf(panel, QStringLiteral("1.35V"))->text(), QStringLiteral("TBD"));
    EXPECT_EQ(panel.status, HealthItemBase::unknown);
    requestsSent(0);
    // Back: opened again and every value read again.
    daemon_.send(QStringLiteral("NEW /HEALTH/CECU\r\n"));
    ASSERT_TRUE(processEventsUntil([&] { return panel.status == HealthItemBase::normal; }));
    // The stored 1.79, not the 1.65 sent above, which shows that the node's return made the screen
    // read its values again.
    EXPECT_EQ(rail->text(), QStringLiteral("1.79"));
    EXPECT_TRUE(requestsSent(1).contains(QStringLiteral("OPEN /HEALTH/CECU")));
    EXPECT_EQ(panel.rows().size(), 4);
}

/*
 * Drives the wheel labels and the slider without a window: it steps them or sends key presses,
 * then compares the text, the bar geometry and the emitted signals with fixed expectations. Much
 * of it is table driven, with a new widget for each row so that no row inherits the state of
 * another. A signal spy is connected after the starting value is set, so its count covers just the
 * steps or keys that follow. Debug lines are read back through a LogCapture that must exist before
 * the call that logs.
 */
#include "PanelTestSupport.h"
#include "frontpanel/widgets/ItemSlider.h"
#include "frontpanel/widgets/ItemWheelListLabel.h"
#include "frontpanel/widgets/ItemWheelRangeLabel.h"
#include "frontpanel/widgets/NavigationManager.h"

#include <QKeyEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Delivers the press synchronously, so its effects can be checked on the next line. sendEvent does
// not take ownership, which is why the event can live on the stack.
void sendKey(QWidget* widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

}  // namespace

// A clamped step stops at the end it would pass, while a wrapped one counts round the list. From
// "second" (index 1), 10 steps reach 11, and 11 modulo 3 is 2, "third".
TEST(ItemWheelListLabelTest, StepsStopAtTheEndsOrWrap)
{
    struct Case
    {
        bool wrap;
        const char* current;
        int delta;
        const char* shown;
    };
    const Case cases[] = {
        {false, "third", 1, "third"}, {true, "third", 1, "first"},  {false, "second", -10, "first"},
        {true, "first", -1, "third"}, {false, "first", 0, "first"}, {true, "second", 10, "third"},
    };
    for (const Case& c : cases) {
        ItemWheelListLabel wheel(nullptr, c.wrap);
        wheel.setOptions({"first", "second", "third"});
        wheel.setCurrent(QString::fromLatin1(c.current));
        QSignalSpy scrolled(&wheel, &ItemWheelListLabel::signalScrolled);
        wheel.step(c.delta);
        EXPECT_EQ(wheel.text(), c.shown) << c.current << " " << c.delta;
        // Also when the option stays.
        EXPECT_EQ(scrolled.count(), 1);
    }
}

TEST(ItemWheelListLabelTest, OptionsAndTextsNotInTheList)
{
    LogCapture log;
    ItemWheelListLabel wheel(nullptr, false);
    wheel.addOption(QStringLiteral("a"));
    // The first option added to an empty wheel becomes the shown text without a setCurrent call.
    EXPECT_EQ(wheel.text(), "a");
    wheel.addOption(QStringLiteral("b"));
    // Adding "a" again changes nothing, and inserting before the unlisted "none" appends at the
    // end. The list therefore ends as a, ab, b, z.
    wheel.addOption(QStringLiteral("a"));
    wheel.insertOption(QStringLiteral("b"), QStringLiteral("ab"));
    wheel.insertOption(QStringLiteral("none"), QStringLiteral("z"));
    EXPECT_EQ(wheel.options(), QStringList({"a", "ab", "b", "z"}));

    wheel.setCurrent(QStringLiteral("x"));
    EXPECT_EQ(wheel.text(), "x");
    EXPECT_EQ(log.count(QStringLiteral("ItemWheelListLabel: No such option in list: x")), 1);
    QSignalSpy scrolled(&wheel, &ItemWheelListLabel::signalScrolled);
    // An unlisted text has no position to step from, so the wheel keeps it and stays silent. A
    // listed option that cannot move still signals.
    wheel.step(1);
    EXPECT_EQ(wheel.text(), "x");
    EXPECT_EQ(scrolled.count(), 0);

    wheel.clear();
    EXPECT_EQ(wheel.count(), 0);
    EXPECT_EQ(wheel.text(), "");
}

// Return and Escape both end the selection, hence three deselections for two Escapes and one
// Return, but just Return counts as a choice. It also moves the point Escape goes back to: after
// "480p" is kept, A shows "720p" and Escape returns to "480p", not to the first option.
TEST(ItemWheelListLabelTest, ReturnKeepsTheOptionAndEscapeRestoresIt)
{
    ItemWheelListLabel wheel(nullptr, false);
    wheel.setOptions({"1080p", "720p", "480p"});
    QSignalSpy chosen(&wheel, &ItemLabel::signalChosen);
    QSignalSpy deselected(&wheel, &ItemLabel::signalDeselected);
    sendKey(&wheel, Qt::Key_Up);
    EXPECT_EQ(wheel.text(), "720p");
    sendKey(&wheel, Qt::Key_Escape);
    EXPECT_EQ(wheel.text(), "1080p");
    EXPECT_EQ(chosen.count(), 0);
    sendKey(&wheel, Qt::Key_D);
    sendKey(&wheel, Qt::Key_D);
    sendKey(&wheel, Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 1);
    sendKey(&wheel, Qt::Key_A);
    sendKey(&wheel, Qt::Key_Escape);
    EXPECT_EQ(wheel.text(), "480p");
    EXPECT_EQ(deselected.count(), 3);
}

TEST(ItemWheelRangeLabelTest, StepsStopAtTheEndsAndKeepLeadingZeros)
{
    struct Case
    {
        int minimum;
        int maximum;
        bool leadingZeros;
        const char* prefix;
        const char* value;
        int delta;
        const char* shown;
        int reported;
    };
    // The value is given without the prefix, and the prefix is put before the padded number: "6"
    // plus 1 shows "D07" and reports 7. A step past an end still reports once, with the end
    // itself, as 2100 plus 1 gives 2100.
    const Case cases[] = {
        {1, 31, true, "", "05", -10, "01", 1},
        {1, 31, true, "", "25", 10, "31", 31},
        {0, 59, true, "", "58", 10, "59", 59},
        {0, 59, true, "", "5", -10, "00", 0},
        {1, 31, true, "D", "6", 1, "D07", 7},
        {0, 255, false, "", "10", -1, "9", 9},
        {1970, 2100, false, "", "2100", 1, "2100", 2100},
    };
    for (const Case& c : cases) {
        ItemWheelRangeLabel wheel(nullptr, c.minimum, c.maximum, false, c.leadingZeros,
                                  QString::fromLatin1(c.prefix));
        wheel.setValue(QString::fromLatin1(c.value));
        QSignalSpy changed(&wheel, &ItemWheelRangeLabel::valueChanged);
        wheel.step(c.delta);
        EXPECT_EQ(wheel.text(), c.shown) << c.value << " " << c.delta;
        // Fatal on purpose: the next line reads the first recorded signal, which must exist.
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.first().first().toInt(), c.reported);
    }
}

TEST(ItemWheelRangeLabelTest, WrapsAndStepsBackIntoTheRange)
{
    ItemWheelRangeLabel hours(nullptr, 0, 23, true, true, QString());
    hours.setValue(QStringLiteral("23"));
    // Wrapping counts over all 24 values: 23 plus 1 is 0, and 0 minus 10 comes round to 14.
    hours.step(1);
    EXPECT_EQ(hours.text(), "00");
    hours.step(-10);
    EXPECT_EQ(hours.text(), "14");

    // An out-of-range value is shown after a debug line; a step starts from
    // the nearer end rather than from anywhere.
    LogCapture log;
    ItemWheelRangeLabel day(nullptr, 1, 31, false, true, QString());
    day.setValue(QStringLiteral("40"));
    EXPECT_EQ(day.text(), "40");
    EXPECT_EQ(log.count(QStringLiteral("ItemWheelRangeLabel: value(40) is out of range "
                                       "determined by min(1) and max(31)")),
              1);
    // The 40 counts as 31 for this step, giving 30 and not 39.
    day.step(-1);
    EXPECT_EQ(day.text(), "30");
}

TEST(ItemWheelRangeLabelTest, EscapeRestoresTheTextButNotTheReportedValues)
{
    ItemWheelRangeLabel minutes(nullptr, 0, 59, false, true, QString());
    minutes.setValue(QStringLiteral("30"));
    QSignalSpy changed(&minutes, &ItemWheelRangeLabel::valueChanged);
    // E adds 10 and Up adds 1, so 30 goes to 40 and then 41, each reported. Escape puts back the
    // text alone and sends no third report, leaving value() at 41.
    sendKey(&minutes, Qt::Key_E);
    sendKey(&minutes, Qt::Key_Up);
    sendKey(&minutes, Qt::Key_Escape);
    EXPECT_EQ(minutes.text(), "30");
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).first().toInt(), 41);
    EXPECT_EQ(minutes.value(), 41);

    // Q takes 10 from the value 41, not from the restored text "30", so Enter keeps "31". The last
    // Escape then undoes the Up that followed.
    sendKey(&minutes, Qt::Key_Q);
    sendKey(&minutes, Qt::Key_Enter);
    sendKey(&minutes, Qt::Key_Up);
    sendKey(&minutes, Qt::Key_Escape);
    EXPECT_EQ(minutes.text(), "31");
}

TEST(ItemSliderTest, TheBarFollowsTheValue)
{
    struct Case
    {
        int minimum;
        int maximum;
        bool growFromZero;
        const char* value;
        int x;
        int width;
    };
    // On a bar 200 wide, 30 of 0..100 is 60 pixels. When growing from zero in -10..10, each unit
    // is 10 pixels and zero lies at x 100, so -5 covers 50 to 100. A value of zero still leaves a
    // bar one pixel wide, and "30.9" is drawn as 30.
    const Case cases[] = {
        {0, 100, false, "30", 0, 60},   {-50, 50, true, "0", 100, 1},
        {-10, 10, true, "-5", 50, 50},  {-10, 10, true, "5", 100, 50},
        {-10, 10, true, "0", 100, 1},   {0, 10, false, "0", 0, 1},
        {0, 100, false, "100", 0, 200}, {0, 100, false, "30.9", 0, 60},
    };
    for (const Case& c : cases) {
        ItemSlider slider(nullptr, c.minimum, c.maximum, 10);
        slider.resize(200, 12);
        slider.setGrowFromZero(c.growFromZero);
        slider.setValue(QString::fromLatin1(c.value));
        EXPECT_EQ(slider.bar()->x(), c.x) << c.minimum << ".." << c.maximum << " at " << c.value;
        EXPECT_EQ(slider.bar()->width(), c.width)
            << c.minimum << ".." << c.maximum << " at " << c.value;
        EXPECT_EQ(slider.bar()->height(), 12);
    }
}

TEST(ItemSliderTest, KeysReportStepsWithinTheRangeOnly)
{
    ItemSlider slider(nullptr, 0, 10, 1);
    slider.resize(200, 12);
    slider.setValue(QStringLiteral("10"));
    QSignalSpy changed(&slider, &ItemSlider::signalChanged);
    // At the maximum, both upward keys would leave the range, so neither is reported. The downward
    // keys report the change wanted, such as -1, rather than a new value.
    sendKey(&slider, Qt::Key_D);
    sendKey(&slider, Qt::Key_PageUp);
    EXPECT_EQ(changed.count(), 0);
    sendKey(&slider, Qt::Key_A);
    sendKey(&slider, Qt::Key_PageDown);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).first().toInt(), -1);
    // The owner sets the value; the slider did not.
    EXPECT_EQ(slider.valueText(), "10");

    // Three keys give two deselections: X is ignored, while Escape and Return each leave the
    // slider without reporting a change.
    QSignalSpy deselected(&slider, &ItemSlider::signalDeselected);
    sendKey(&slider, Qt::Key_X);
    sendKey(&slider, Qt::Key_Escape);
    sendKey(&slider, Qt::Key_Return);
    EXPECT_EQ(deselected.count(), 2);
    EXPECT_EQ(changed.count(), 2);
}

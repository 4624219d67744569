// The slider editor against the fake daemon: the configuration of the
// opening entry, the steps it writes (the step itself through a method, the
// new value without one), what it shows of the answers and of a value that
// is gone, and its lasting subscription.
#include "ScreenTestSupport.h"
#include "frontpanel/panel/FrontPanelStateManager.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/protocol/PropertyTable.h"
#include "frontpanel/screens/ScreenData.h"
#include "frontpanel/screens/ScreenSlider.h"
#include "frontpanel/widgets/ItemSlider.h"
#include "frontpanel/widgets/NavigationManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

using Parameters = QMap<QString, QString>;

const QString kBrightness = QStringLiteral("/SYS/CECU/LCD.Brightness");
const QString kVolume = QStringLiteral("/X/ANALOGAUDIO.VolumePercent");
const QString kVolumeDb = QStringLiteral("/X/ANALOGAUDIO.VolumedB");
// The %1 is replaced by the signed step, not by the new value: one step down reads
// changeBrightness(-1).
const QString kChangeBrightness = QStringLiteral("NNNN#CALL /SYS/CECU/LCD:changeBrightness(%1)");
const Parameters kBrightnessEntry = {{"MinValue", "0"}, {"MaxValue", "10"}, {"StepSize", "1"}};

class SliderEditorTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        root_ = openRootMenu(QStringLiteral("System Settings"));
        // Owned by the window and used for every opening in a test, so what it keeps from one
        // opening to the next is tested as well.
        slider_ = new ScreenSlider(display_.get());
        volume_.setPath(kVolume);
    }
    // As the entry opens the slider: title, property, configuration, push.
    void openSlider(Bx3Property* property, const Parameters& parameters)
    {
        // Repeated openings act on the same slider, so title, property and configuration are set
        // anew each time before it slides in.
        slider_->setTitle(QStringLiteral("Display Brightness"));
        slider_->setProperty(property);
        slider_->configure(parameters);
        open(slider_);
    }
    // The text is the value, a blank and the caption, so a value without a caption ends in a
    // blank, as in "7 ".
    void waitForValue(const QString& text)
    {
        ASSERT_TRUE(processEventsUntil([&] { return slider_->valueText() == text; }))
            << slider_->valueText().toStdString();
    }

    ScreenData* root_ = nullptr;
    ScreenSlider* slider_ = nullptr;
    // The slider is given a pointer to this property. As a member of the fixture it lives until
    // after TearDown, which deletes the slider with the window.
    Bx3Property volume_;
};

// One row of the brightness table: the value the daemon has at first, the key pressed, and the
// step expected in the call.
struct StepCase
{
    const char* name;
    const char* value;
    const char* key;
    const char* call;  // the parameter of changeBrightness; empty: nothing
};

// A and D step down and up. A step that would leave 0 to 10 sends nothing, while E and Q, the fast
// keys, still send a single step: from 5, E gives 1 and Q gives -1.
const StepCase kBrightnessSteps[] = {
    {"DownAtTheBottom", "0", "A", ""},  {"UpAtTheBottom", "0", "D", "1"},
    {"UpAtTheTop", "10", "D", ""},      {"DownAtTheTop", "10", "A", "-1"},
    {"FastUpIsOneStep", "5", "E", "1"}, {"FastDownIsOneStep", "5", "Q", "-1"},
};

// Joins the parameter to the slider fixture, so the test body can use openSlider() and the other
// helpers.
class BrightnessSteps : public SliderEditorTest, public ::testing::WithParamInterface<StepCase>
{
};

}  // namespace

TEST_P(BrightnessSteps, StepThroughTheMethodWithinTheRange)
{
    const StepCase& c = GetParam();
    // Set before the opening, so that the first GET already brings the starting value.
    daemon_.setValue(kBrightness, QString::fromLatin1(c.value));
    openSlider(&propLcdBrightness, kBrightnessEntry);
    // Checks the requests of the opening and takes them away, so the later check sees only what
    // the key caused.
    EXPECT_EQ(requestsSent(2), QStringList({"NNNN#GET " + kBrightness, "OPEN /SYS/CECU/LCD"}));
    // The range is checked against the value known so far. Pressed too early, D in the case that
    // starts at 10 would still step up from the minimum.
    waitForValue(QString::fromLatin1(c.value) + " ");
    pressKeys(QString::fromLatin1(c.key));
    const QString call = QString::fromLatin1(c.call);
    // Waiting for a number of requests cannot prove that none was sent; the marker request can.
    EXPECT_EQ(requestsBeforeWitness(),
              call.isEmpty() ? QStringList() : QStringList({kChangeBrightness.arg(call)}));
    // The bar waits for the daemon's word.
    EXPECT_EQ(slider_->bar()->valueText(), QString::fromLatin1(c.value));
}

// With the empty prefix the name of the case is all that follows the test name, as in
// StepThroughTheMethodWithinTheRange/UpAtTheTop. These names must be unique and may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, BrightnessSteps, ::testing::ValuesIn(kBrightnessSteps),
                         [](const ::testing::TestParamInfo<StepCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(SliderEditorTest, TheBarFollowsTheDaemonAndTheKeysThatEndItClose)
{
    daemon_.setValue(kBrightness, QStringLiteral("7"));
    openSlider(&propLcdBrightness, kBrightnessEntry);
    waitForValue(QStringLiteral("7 "));
    // The title in capitals and the value come first, followed by the eleven axis labels from 0 to
    // 10.
    EXPECT_EQ(topTexts(), QStringList({"DISPLAY BRIGHTNESS", "7 ", "0", "1", "2", "3", "4", "5",
                                       "6", "7", "8", "9", "10"}));
    // The picture is taken while the value is 7, so this has to stay ahead of the change to 6.
    EXPECT_TRUE(matchesReference(screenshot(slider_), QStringLiteral("slider-editor")));

    // A change the daemon reports on its own: the bar has to follow it without a new GET.
    daemon_.send("CHG " + kBrightness + "=6\r\n");
    waitForValue(QStringLiteral("6 "));
    EXPECT_EQ(slider_->bar()->value(), 6);

    // Return, Enter and Escape close without writing; the menu below has
    // the keys again.
    for (const char* key : {"Return", "Enter", "Escape"}) {
        // The slider is still open on the first pass and is opened again on the other two, which
        // accounts for the two extra GETs expected at the end.
        if (top() != slider_) {
            open(slider_);
        }
        pressKeys(QString::fromLatin1(key));
        // The menu must be on top as soon as the key is handled, while the slider is still sliding
        // out. The wait comes afterwards, so that the next opening starts from rest.
        EXPECT_EQ(top(), root_) << key;
        EXPECT_EQ(NavigationManager::instance()->focusStack().last(), root_) << key;
        waitForSlide(slider_);
    }
    // Each opening read the value again; the node was opened once.
    EXPECT_EQ(requestsBeforeWitness(),
              QStringList({"NNNN#GET " + kBrightness, "OPEN /SYS/CECU/LCD",
                           "NNNN#GET " + kBrightness, "NNNN#GET " + kBrightness}));
}

TEST_F(SliderEditorTest, WithoutMethodOrWritePathAStepWritesTheNewValue)
{
    // The daemon stays silent, so the test decides when the value arrives, and the writes below
    // get no answer.
    daemon_.setAnswering(false);
    openSlider(&volume_, {{"MinValue", "0"}, {"MaxValue", "100"}, {"StepSize", "1"}});
    // Waits for the GET and the OPEN. Taking them puts the GET into the history, where answer()
    // finds it.
    requestsSent(2);
    answer(kVolume, QStringLiteral("5"));
    waitForValue(QStringLiteral("5 "));
    // The value shown stays at 5 throughout, so the writes are 5+1, 5+1 and 5-1, not 6, 7 and 6.
    pressKeys(QStringLiteral("D D A"));
    // Both steps before the answer start from the value shown.
    EXPECT_EQ(requestsBeforeWitness(),
              QStringList({"NNNN#SET " + kVolume + "=6", "NNNN#SET " + kVolume + "=6",
                           "NNNN#SET " + kVolume + "=4"}));
}

TEST_F(SliderEditorTest, BeforeItsFirstValueTheBarStandsAtItsMinimum)
{
    daemon_.setAnswering(false);
    // The bar's value at construction lies below this range.
    openSlider(&volume_, {{"MinValue", "5"}, {"MaxValue", "10"}, {"StepSize", "2"}});
    EXPECT_EQ(slider_->bar()->value(), 5);
    // From the minimum 5 with a step of 2, A would lead to 3, below the range, and sends nothing;
    // D writes 7.
    pressKeys(QStringLiteral("A D"));
    // Nothing was taken since the opening, so its GET and OPEN come ahead of the write.
    EXPECT_EQ(requestsBeforeWitness(), QStringList({"NNNN#GET " + kVolume, "OPEN /X/ANALOGAUDIO",
                                                    "NNNN#SET " + kVolume + "=7"}));
    answer(kVolume, QStringLiteral("9"));
    waitForValue(QStringLiteral("9 "));
    pressKeys(QStringLiteral("Escape"));
    waitForSlide(slider_);

    // Another property starts from the bottom again, the same one keeps
    // the value it knows.
    openSlider(&propLcdBrightness, kBrightnessEntry);
    // The daemon still does not answer, so the 0 can only be the minimum of the new range; the 9
    // of the other property is gone.
    EXPECT_EQ(slider_->bar()->value(), 0);
    pressKeys(QStringLiteral("Escape"));
    waitForSlide(slider_);
    // Gives the closed slider a value by hand. With no answer from the daemon, the 4 seen after
    // the next opening must be the one it kept.
    slider_->showValue(QStringLiteral("4"));
    openSlider(&propLcdBrightness, kBrightnessEntry);
    EXPECT_EQ(slider_->bar()->value(), 4);
}

TEST_F(SliderEditorTest, TheEntryConfiguresTheAxisAndTheCaptions)
{
    // The slider is never opened in this test, so what it shows depends only on configure() and
    // showValue().
    slider_->setProperty(&volume_);
    slider_->configure({{"MinValue", "0"}, {"MaxValue", "255"}, {"MiddleCaption", "%"}});
    // Eleven labels divide the range into ten parts of 25.5. Halves are rounded up here: 25.5
    // gives 26, 76.5 gives 77 and 127.5 gives 128.
    EXPECT_EQ(slider_->axisTexts(), QStringList({"0", "26", "51", "77", "102", "128", "153", "179",
                                                 "204", "230", "255"}));
    const struct
    {
        const char* value;
        const char* shown;
    } values[] = {{"7.5", "8 %"},     {"-0.5", "-1 %"}, {"-0.4", "0 %"},  {"12.5", "13 %"},
                  {"-12.5", "-13 %"}, {"x1", "x1 %"},   {"abc", "abc %"}, {"", " %"}};
    for (const auto& v : values) {
        slider_->showValue(QString::fromLatin1(v.value));
        EXPECT_EQ(slider_->valueText(), v.shown) << v.value;
    }

    slider_->configure({{"MinValue", "-12"}, {"MaxValue", "35"}});
    // The range spans 47, or 4.7 per label: -12, then -7.3 as -7, -2.6 as -3, 2.1 as 2 and so on
    // up to 35.
    EXPECT_EQ(slider_->axisTexts(),
              QStringList({"-12", "-7", "-3", "2", "7", "12", "16", "21", "26", "30", "35"}));
    // Absent keys keep the range; the caption is cleared.
    slider_->configure({{"MaxValue", "100"}});
    EXPECT_EQ(slider_->bar()->minimum(), -12);
    // Only the minimum changes now. The maximum of 100 comes from the call before, which gives
    // labels ten apart.
    slider_->configure({{"MinValue", "0"}});
    EXPECT_EQ(slider_->axisTexts(),
              QStringList({"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}));
    slider_->showValue(QStringLiteral("50"));
    EXPECT_EQ(slider_->valueText(), "50 ");

    // Growing from zero, the bar starts at the zero point of the range.
    slider_->configure({{"MinValue", "-10"}, {"MaxValue", "10"}, {"GrowFromZero", ""}});
    slider_->showValue(QStringLiteral("5"));
    EXPECT_EQ(slider_->bar()->bar()->x(), slider_->bar()->width() / 2);
    // An empty configuration keeps the range but drops the growth from zero, so the bar for the
    // same value 5 begins at the left edge again.
    slider_->configure({});
    slider_->showValue(QStringLiteral("5"));
    EXPECT_EQ(slider_->bar()->bar()->x(), 0);
}

TEST_F(SliderEditorTest, TheSecondaryValueComesFromTheSameNode)
{
    daemon_.setValue(kVolume, QStringLiteral("40"));
    daemon_.setValue(kVolumeDb, QStringLiteral("-7.5"));
    // Before any configuration the second value counts as shown; only an opening without its keys
    // turns it off, as checked at the end.
    EXPECT_TRUE(slider_->isSecondaryShown());
    openSlider(&volume_, {{"MiddleCaption", "%"},
                          {"SecondaryPropName", "VolumedB"},
                          {"SecondaryPropCaption", "dB"}});
    // The configured name is only the property part: it is joined to the node of the main
    // property, /X/ANALOGAUDIO.
    EXPECT_EQ(slider_->secondaryPath(), kVolumeDb);
    // Two values are read, but the node they share is opened once.
    EXPECT_EQ(requestsSent(3),
              QStringList({"NNNN#GET " + kVolume, "NNNN#GET " + kVolumeDb, "OPEN /X/ANALOGAUDIO"}));
    waitForValue(QStringLiteral("40 %"));
    // The second value is rounded like the first, so -7.5 reads -8, and it carries its own
    // caption.
    ASSERT_TRUE(processEventsUntil([&] { return slider_->secondaryValueText() == "-8 dB"; }));
    daemon_.send("CHG " + kVolumeDb + "=-3\r\n");
    ASSERT_TRUE(processEventsUntil([&] { return slider_->secondaryValueText() == "-3 dB"; }));
    // The change of the second value must leave the main value and the bar alone.
    EXPECT_EQ(slider_->valueText(), "40 %");
    EXPECT_EQ(slider_->bar()->value(), 40);
    pressKeys(QStringLiteral("Escape"));
    waitForSlide(slider_);

    // Without the keys the second value is neither read nor shown.
    openSlider(&volume_, {});
    EXPECT_FALSE(slider_->isSecondaryShown());
    EXPECT_TRUE(slider_->secondaryPath().isEmpty());
    // No value and no caption leave just the blank between them.
    EXPECT_EQ(slider_->secondaryValueText(), " ");
    // The node is still open from the first opening, so only the main value is read again, without
    // another OPEN.
    EXPECT_EQ(requestsBeforeWitness(), QStringList({"NNNN#GET " + kVolume}));
}

TEST_F(SliderEditorTest, ARenewalOnTopKeepsOneSelectionOfTheBar)
{
    daemon_.setValue(kBrightness, QStringLiteral("5"));
    openSlider(&propLcdBrightness, kBrightnessEntry);
    // Tells the manager that the connection is up while the slider is on top, which renews the
    // open screen in place.
    NavigationManager::instance()->connectionStateChanged(true);
    const QList<QWidget*> focus = NavigationManager::instance()->focusStack();
    // The bar must stand in the focus stack once. With a second entry, removing one on Return
    // would leave the other there, still holding the keys.
    EXPECT_EQ(std::count(focus.cbegin(), focus.cend(), slider_->bar()), 1);
    pressKeys(QStringLiteral("Return"));
    EXPECT_EQ(top(), root_);
    EXPECT_EQ(NavigationManager::instance()->focusStack().last(), root_);
}

TEST_F(SliderEditorTest, AValueBeyondTheIntegersLeavesTheBarAtItsEnd)
{
    openSlider(&volume_, {{"MinValue", "0"}, {"MaxValue", "100"}});
    slider_->showValue(QStringLiteral("1e30"));
    // The number is limited to what an int can hold, not to the configured maximum of 100. Minus
    // infinity below puts the bar at the minimum 0, while the text shows it unchanged.
    EXPECT_EQ(slider_->bar()->value(), std::numeric_limits<int>::max());
    slider_->showValue(QStringLiteral("-inf"));
    EXPECT_EQ(slider_->bar()->value(), 0);
    EXPECT_EQ(slider_->valueText(), "-inf ");
}

TEST_F(SliderEditorTest, TheLastingSubscriptionLeavesTheNodeToTheOthersAfterARestart)
{
    FrontPanelStateManager panelState;
    QObject::connect(Bx3Manager::instance(), &Bx3Manager::connectionStateChanged, &panelState,
                     &FrontPanelStateManager::connectionStateChanged);
    // The connection was made in SetUp, before the signal was connected above, so the state object
    // has to be told of it by hand.
    panelState.connectionStateChanged(true);
    daemon_.setValue(kBrightness, QStringLiteral("5"));
    openSlider(&propLcdBrightness, kBrightnessEntry);
    waitForValue(QStringLiteral("5 "));
    pressKeys(QStringLiteral("Escape"));
    waitForSlide(slider_);
    // Drops the requests of the opening, so that the next check sees only those sent after the
    // restart.
    takeRequests();

    // The daemon restarts: the panel reconnects and opens the node once.
    daemon_.drop();
    // The first connection is the one made in SetUp, so the second is the reconnect.
    ASSERT_TRUE(daemon_.waitForConnection(2));
    // The slider and the panel state use the same node, yet it is opened once. The brightness is
    // not read again, because the slider is closed.
    EXPECT_EQ(requestsSent(3),
              QStringList({"OPEN /SYS/CECU/LCD", "NNNN#GET /SYS/CECU/LCD.ControlLock",
                           "NNNN#GET /SYS/CECU/LCD.AutoTake"}));

    QSignalSpy locked(&panelState, &FrontPanelStateManager::controlLockStateChanged);
    daemon_.send(QStringLiteral("CHG /SYS/CECU/LCD.ControlLock=true\r\n"));
    // The wait only notices a signal that arrives while it runs; the second condition accepts one
    // that was recorded anyway.
    ASSERT_TRUE(locked.wait(kTestWaitMs) || !locked.isEmpty());
    EXPECT_EQ(locked.last().first().toBool(), true);
    // The hidden slider still follows its value.
    daemon_.send("CHG " + kBrightness + "=3\r\n");
    waitForValue(QStringLiteral("3 "));
}

namespace {

// One way for the main value to get lost and come back, with what the second value reads meanwhile
// and which requests the return causes.
struct LossCase
{
    const char* name;
    // The notification that takes the value away; empty: the read answers
    // an error.
    const char* loss;
    const char* secondaryWhileLost;
    // The notification that brings the value back; empty: a new opening.
    const char* back;
    QStringList backRequests;
};

// A new property brings its value along, so nothing is requested. A new node comes without values
// and has to be opened and read. A new opening reads both values but finds the node still open.
// The paths are taken from constants defined earlier in this file, which are therefore initialised
// before this table.
const LossCase kLossCases[] = {
    {"ItsPropertyIsDeleted",
     "DEL pr /X/ANALOGAUDIO.VolumePercent",
     "-8 dB",
     "NEW pr /X/ANALOGAUDIO.VolumePercent=20",
     {}},
    {"ItsNodeIsDeleted",
     "DEL /X/ANALOGAUDIO",
     "TBD dB",
     "NEW /X/ANALOGAUDIO",
     {"OPEN /X/ANALOGAUDIO", "NNNN#GET " + kVolume, "NNNN#GET " + kVolumeDb}},
    {"ItsReadAnswersAnError", "", "-8 dB", "", {"NNNN#GET " + kVolume, "NNNN#GET " + kVolumeDb}},
};

class LostSliderValues : public SliderEditorTest, public ::testing::WithParamInterface<LossCase>
{
protected:
    // Kept in one place because the case with the read error opens the slider a second time and
    // needs the same configuration.
    void openVolume()
    {
        openSlider(&volume_, {{"MinValue", "0"},
                              {"MaxValue", "100"},
                              {"MiddleCaption", "%"},
                              {"SecondaryPropName", "VolumedB"},
                              {"SecondaryPropCaption", "dB"}});
    }
};

}  // namespace

// A value the daemon no longer has reads "TBD", and a step, which would
// write a new value built on it, writes nothing until a value comes again.
// A step's write that the daemon refuses leaves the value as it is.
TEST_P(LostSliderValues, ReadUnknownAndWriteNothingUntilAValueComes)
{
    const LossCase& c = GetParam();
    const QString loss = QString::fromLatin1(c.loss);
    // Only %1 is a place marker for arg(); the %E002 goes out as written.
    const QString notExists = QStringLiteral("pE %1 %E002: Not exists").arg(kVolume);
    daemon_.setValue(kVolume, QStringLiteral("40"));
    daemon_.setValue(kVolumeDb, QStringLiteral("-7.5"));
    if (loss.isEmpty()) {
        // Set before the opening, so that the very first read fails and the slider never has a
        // value to show.
        daemon_.setError(kVolume, notExists);
    }
    openVolume();
    ASSERT_TRUE(processEventsUntil([&] { return slider_->secondaryValueText() == "-8 dB"; }));
    if (!loss.isEmpty()) {
        // The value must be on show before it is taken away; otherwise the loss could overtake the
        // first answer.
        waitForValue(QStringLiteral("40 %"));
        daemon_.send(loss + "\r\n");
    }
    waitForValue(QStringLiteral("TBD %"));
    EXPECT_EQ(slider_->secondaryValueText(), QString::fromLatin1(c.secondaryWhileLost));
    // Takes the requests of the opening away, so the next check can show that the step sent
    // nothing.
    requestsBeforeWitness();
    pressKeys(QStringLiteral("D"));
    EXPECT_TRUE(requestsBeforeWitness().isEmpty());

    daemon_.setError(kVolume, QString());
    // Stored before the value is announced, because the returning node and the new opening both
    // read it. In the property case the notification itself carries the 20.
    daemon_.setValue(kVolume, QStringLiteral("20"));
    const QString back = QString::fromLatin1(c.back);
    if (back.isEmpty()) {
        pressKeys(QStringLiteral("Escape"));
        waitForSlide(slider_);
        openVolume();
    } else {
        daemon_.send(back + "\r\n");
    }
    waitForValue(QStringLiteral("20 %"));
    EXPECT_EQ(requestsBeforeWitness(), c.backRequests);
    // From here on the daemon refuses the property, so the step below is sent but not accepted.
    daemon_.setError(kVolume, QStringLiteral("pE %1 %E004: Invalid value").arg(kVolume));
    pressKeys(QStringLiteral("D"));
    // Waits until the refusal has been handled. Without this the check of the text could pass
    // simply because no answer was there yet.
    settle();
    // The step starts from the new value: 20+1 is 21. The request that settle() sent is filtered
    // out as well.
    EXPECT_EQ(requestsBeforeWitness(), QStringList({"NNNN#SET " + kVolume + "=21"}));
    EXPECT_EQ(slider_->valueText(), "20 %");
    pressKeys(QStringLiteral("A"));
    // 19 is 20-1. Had the refused 21 been kept as the value, this step would write 20.
    EXPECT_EQ(requestsBeforeWitness(), QStringList({"NNNN#SET " + kVolume + "=19"}));
}

// As with the brightness cases, the name field ends the test name, so it must be unique within the
// table.
INSTANTIATE_TEST_SUITE_P(, LostSliderValues, ::testing::ValuesIn(kLossCases),
                         [](const ::testing::TestParamInfo<LossCase>& param) {
                             return std::string(param.param.name);
                         });

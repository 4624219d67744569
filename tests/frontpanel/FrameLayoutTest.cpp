// Which control or port each key is, per frame type, and where the LEDs of
// controls, ports and the progress bar land.
#include "ButtonPanels.h"
#include "InputDevicesDouble.h"
#include "LedBoard.h"
#include "frontpanel/panel/FrameLayouts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Builds layouts over a set of panels that share one double for the input devices, and reads the
// LEDs back from the same double. LED states outlast a layout, so a second layout in the same test
// starts with what the first one lit.
class FrameLayoutTest : public ::testing::Test
{
protected:
    // Each call makes a new layout that the caller owns. The panels behind it belong to the
    // fixture.
    std::unique_ptr<FrontLayout> layout(int frameType)
    {
        return createFrameLayout(frameType, panels_.pointers());
    }

    // Must stay declared before the panels and the LED board, because both are constructed with a
    // reference to it and members are initialised in order of declaration.
    InputDevicesDouble devices_;
    ButtonPanels panels_{devices_};
    LedBoard leds_{devices_};
};

// The defaults describe a button press. Value 0 is a release, and 2 is neither, so the table
// expects "none" for it.
PanelEvent key(int code, int value = 1, int kind = PanelEvent::kButton)
{
    PanelEvent event;
    event.kind = kind;
    event.code = code;
    event.value = value;
    return event;
}

// What a layout makes of one event: "source 16", "take", "none" ...
std::string roleOf(const FrontLayout& layout, const PanelEvent& event)
{
    // Every test is asked and the matches are joined, so a key that held two roles would give a
    // text such as "source 1 take" and fail the comparison.
    std::string roles;
    auto add = [&](bool holds, const std::string& role) {
        if (holds) {
            roles += (roles.empty() ? "" : " ") + role;
        }
    };
    // The number is worked out before add sees whether the test holds, so sourceNumber and
    // destinationNumber are called for every event, including keys that are no port.
    add(layout.isSourcePressed(event), "source " + std::to_string(layout.sourceNumber(event)));
    add(layout.isDestinationPressed(event),
        "destination " + std::to_string(layout.destinationNumber(event)));
    add(layout.isTakePressed(event), "take");
    add(layout.isTakeReleased(event), "take released");
    add(layout.isLoadPresetPressed(event), "load");
    add(layout.isSavePresetPressed(event), "save");
    add(layout.isControlLockPressed(event), "panel lock");
    add(layout.isControlLockReleased(event), "panel lock released");
    add(layout.isLockPressed(event), "lock");
    return roles.empty() ? "none" : roles;
}

TEST_F(FrameLayoutTest, KeysAreTheControlsAndPortsOfTheirFrame)
{
    struct Case
    {
        int frameType;
        int code;
        int value;
        const char* role;
    };
    // A code is 703 plus the LED number plus 40 for each panel before it. On frame type 4, 760 is
    // 703 + 40 + 17, LED 17 of the second panel, and so destination 1. On type 6, 823 is position
    // 40 of the third panel; that position is the lock key on the first panel but has no role
    // here.
    const Case cases[] = {
        {4, 704, 1, "source 1"},       {4, 711, 1, "source 8"},
        {4, 712, 1, "none"},           {4, 727, 1, "source 16"},
        {4, 751, 1, "source 24"},      {4, 752, 1, "none"},
        {4, 760, 1, "destination 1"},  {4, 790, 1, "destination 15"},
        {4, 800, 1, "destination 17"}, {4, 807, 1, "destination 24"},
        {4, 736, 1, "take"},           {4, 736, 0, "take released"},
        {4, 737, 1, "load"},           {4, 738, 1, "save"},
        {4, 742, 1, "panel lock"},     {4, 742, 0, "panel lock released"},
        {4, 743, 1, "lock"},           {4, 743, 0, "none"},
        {4, 704, 0, "none"},           {4, 704, 2, "none"},
        {3, 736, 1, "none"},           {3, 739, 1, "take"},
        {3, 740, 1, "load"},           {3, 741, 1, "save"},
        {3, 727, 1, "source 16"},      {3, 744, 1, "destination 1"},
        {3, 771, 1, "destination 20"}, {3, 772, 1, "none"},
        {2, 719, 1, "source 16"},      {2, 720, 1, "destination 1"},
        {2, 735, 1, "destination 16"}, {5, 735, 1, "source 32"},
        {5, 744, 1, "destination 1"},  {5, 791, 1, "destination 40"},
        {6, 759, 1, "source 48"},      {6, 760, 1, "destination 1"},
        {6, 815, 1, "destination 48"}, {6, 823, 1, "none"},
        {9, 711, 1, "source 8"},       {9, 712, 1, "none"},
        {9, 727, 1, "destination 8"},  {0, 742, 1, "panel lock"},
    };
    for (const Case& c : cases) {
        // The temporary layout lives until the end of the statement, and roleOf returns its text
        // by value, so nothing refers to it afterwards.
        EXPECT_EQ(roleOf(*layout(c.frameType), key(c.code, c.value)), c.role)
            << "frame " << c.frameType << " key " << c.code << " value " << c.value;
    }
    // No test holds for an internal event, whatever its code.
    for (int code : {0, 704, 736, 742, 743, 760}) {
        EXPECT_EQ(roleOf(*layout(4), key(code, 1, PanelEvent::kInternal)), "none") << code;
    }
}

TEST_F(FrameLayoutTest, FramesKnowTheirPortCounts)
{
    // Each row is frame type, sources, destinations. Types 3 and 5 have unequal counts, which
    // would expose a mix-up of the two.
    const int counts[][3] = {{2, 16, 16}, {3, 16, 20}, {4, 24, 24},
                             {5, 32, 40}, {6, 48, 48}, {7, 8, 8}};
    for (const auto& c : counts) {
        EXPECT_EQ(layout(c[0])->sourceCount(), c[1]) << c[0];
        EXPECT_EQ(layout(c[0])->destinationCount(), c[2]) << c[0];
    }
}

TEST_F(FrameLayoutTest, PortAndControlLedsLandOnTheirPanels)
{
    // A write reads as device, LED, state. Source 24 becomes "event4 8 1", LED 8 of the second
    // panel, and destination 9 becomes "event5 1 2". Within a panel the order is that of the
    // calls, so the lock's LED 40 comes before the load LED 34.
    auto frame24 = layout(4);
    frame24->setSourceLed(2, 1);
    frame24->setSourceLed(24, 1);
    frame24->setDestinationLed(4, 2);
    frame24->setDestinationLed(9, 2);
    frame24->setTakeLed(1);
    frame24->setControlLockLed(1);
    frame24->setLockLed(2);
    frame24->setLoadPresetLed(1);
    // Switching off an LED that is already dark still counts as a write.
    frame24->setSavePresetLed(0);
    // Each panel's writes in order; the panels are read one after the other.
    EXPECT_EQ(leds_.takeWrites(),
              (QStringList{"event3 2 1", "event3 33 1", "event3 39 1", "event3 40 2", "event3 34 1",
                           "event3 35 0", "event4 8 1", "event4 20 2", "event5 1 2"}));
    // This type has 16 sources and 20 destinations, so source 17 and destination 21 write nothing.
    // Its take, load and save LEDs are 36 to 38, in line with its keys 739 to 741.
    auto audio = layout(3);
    audio->setSourceLed(17, 1);
    audio->setDestinationLed(21, 1);
    audio->setDestinationLed(20, 1);
    audio->setTakeLed(1);
    audio->setLoadPresetLed(1);
    audio->setSavePresetLed(1);
    EXPECT_EQ(leds_.takeWrites(),
              (QStringList{"event3 36 1", "event3 37 1", "event3 38 1", "event4 28 1"}));
}

TEST_F(FrameLayoutTest, ProgressRunsOverTheSourcesThenTheDestinations)
{
    auto frame8 = layout(7);
    // Ports before the given position get state 1, the port at it gets 2 and the later ones 0.
    // Position 10 passes the 8 sources and falls on destination 2, LED 18.
    frame8->showProgress(3);
    EXPECT_TRUE(leds_.rangeIs(0, 1, 2, 1));
    EXPECT_EQ(leds_.state(0, 3), 2);
    EXPECT_TRUE(leds_.rangeIs(0, 4, 8, 0));
    EXPECT_TRUE(leds_.rangeIs(0, 17, 24, 0));
    frame8->showProgress(10);
    EXPECT_TRUE(leds_.rangeIs(0, 1, 8, 1));
    EXPECT_EQ(leds_.state(0, 17), 1);
    EXPECT_EQ(leds_.state(0, 18), 2);
    EXPECT_TRUE(leds_.rangeIs(0, 19, 24, 0));
    // One past the 16 ports: all are at state 1 and none is marked as current.
    frame8->showProgress(17);
    EXPECT_TRUE(leds_.rangeIs(0, 1, 8, 1) && leds_.rangeIs(0, 17, 24, 1));
    // Drops the writes so far, so that the lists compared below hold one call each.
    leds_.takeWrites();
    // Zero is every port LED off, as a clear.
    frame8->showProgress(0);
    const QStringList progressZero = leds_.takeWrites();
    // The LEDs are already dark, yet all 16 are written again, which lets the two lists match.
    frame8->clearPortLeds();
    EXPECT_EQ(leds_.takeWrites(), progressZero);
    EXPECT_EQ(progressZero.size(), 16);

    auto frame24 = layout(4);
    // Past the 24 sources, position 30 is destination 6, LED 22 of the second panel.
    frame24->showProgress(30);
    EXPECT_TRUE(leds_.rangeIs(0, 1, 8, 1) && leds_.rangeIs(0, 17, 24, 1) &&
                leds_.rangeIs(1, 1, 8, 1));
    EXPECT_TRUE(leds_.rangeIs(1, 17, 21, 1));
    EXPECT_EQ(leds_.state(1, 22), 2);
    EXPECT_TRUE(leds_.rangeIs(1, 23, 24, 0) && leds_.rangeIs(2, 1, 8, 0) &&
                leds_.rangeIs(2, 17, 24, 0));
    // The second panel carries sources 17 to 24 and destinations 1 to 8, so clearing the sources
    // must leave its LED 17 lit.
    frame24->clearSourceLeds();
    EXPECT_TRUE(leds_.rangeIs(0, 1, 8, 0) && leds_.rangeIs(1, 1, 8, 0));
    EXPECT_EQ(leds_.state(1, 17), 1);
}

}  // namespace

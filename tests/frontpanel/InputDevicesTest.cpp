// The button panels and the encoder behind the device-file door: records in,
// key events to the focused widget out, LED records back; torn, oversized
// and failed reads give nothing.
#include "InputDevicesDouble.h"
#include "KeyRecorder.h"
#include "PanelTestSupport.h"
#include "frontpanel/panel/ControlPanelHandler.h"
#include "frontpanel/panel/RotaryEncoderHandler.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <vector>

using bxr::InputEventRecord;

namespace {

const std::string kPanel0 = "/dev/input/event3";
const std::string kEncoder = "/dev/input/event1";

// Code stays 0. The encoder test uses this for the record that ends a detent, because that is
// where its cases vary the time.
InputEventRecord stamped(uint16_t type, int32_t value, int32_t seconds, int32_t microseconds)
{
    InputEventRecord r = InputEventRecord::of(type, 0, value);
    r.seconds = seconds;
    r.microseconds = microseconds;
    return r;
}

class InputDevicesTest : public ::testing::Test
{
protected:
    // The handlers send keys to whichever widget has the focus, so a test that goes on without it
    // would see none; hence the ASSERT. event8 and event9 stay unregistered on purpose: opening
    // them has to fail with ENOENT in ADeviceThatCannotBeOpenedStaysSilent.
    void SetUp() override
    {
        for (const char* path :
             {"/dev/input/event1", "/dev/input/event3", "/dev/input/event4", "/dev/input/event5"}) {
            devices_.add(path);
        }
        ASSERT_TRUE(recorder_.takeFocus());
    }
    // Waits for count keys, then looks for 30 ms for anything that follows
    // them at once.
    QStringList takeKeys(int count)
    {
        // An EXPECT, so a timeout prints the keys that did arrive and still returns them for the
        // caller's comparison.
        EXPECT_TRUE(processEventsUntil([&] { return recorder_.keys.size() >= count; }))
            << recorder_.keys.join(", ").toStdString();
        QTest::qWait(30);
        QStringList keys = recorder_.keys;
        // Tests that loop over cases call this once per case; without the clear, keys of one case
        // would count towards the next.
        recorder_.keys.clear();
        return keys;
    }

    // Declared first, so it is in place before the other members and destroyed after them. The
    // handlers are locals of the test bodies and are gone before it is.
    InputDevicesDouble devices_;
    KeyRecorder recorder_;
    LogCapture log_;
};

// The key is the record's code plus the panel's offset: 704 + 40 gives 744, 710 + 80 gives 790.
// Value 0 is a release; 1 and 2 are both presses.
TEST_F(InputDevicesTest, PanelKeysArriveWithTheirPanelsOffset)
{
    struct Case
    {
        const char* path;
        int offset;
        int code;
        int value;
        const char* key;
    };
    const Case cases[] = {
        {"/dev/input/event3", 0, 706, 1, "press 706"},
        {"/dev/input/event4", 40, 704, 0, "release 744"},
        {"/dev/input/event5", 80, 710, 1, "press 790"},
        // Auto-repeat: one more press.
        {"/dev/input/event5", 80, 710, 2, "press 790"},
    };
    for (const Case& c : cases) {
        ControlPanelHandler panel(QString::fromLatin1(c.path), c.offset);
        devices_.sendKey(c.path, c.code, c.value);
        EXPECT_EQ(takeKeys(1), QStringList{c.key}) << c.path << " " << c.code;
    }
    // Two of the four cases use event5, and each builds a handler of its own that opens the device
    // again.
    EXPECT_EQ(log_.count("Opened /dev/input/event5 as control panel"), 2);
}

TEST_F(InputDevicesTest, ARecordBurstIsReadAtOnceAndOnlyKeysCount)
{
    ControlPanelHandler panel(QString::fromStdString(kPanel0), 0);
    // Five records in one send, of which two are keys. The LED record also has a code and the
    // value 1, so without a check of the type it would come out as "press 33".
    devices_.send(
        kPanel0,
        {InputEventRecord::of(InputEventRecord::kTypeKey, 705, 1), InputEventRecord::of(0, 0, 0),
         InputEventRecord::of(InputEventRecord::kTypeLed, 33, 1),
         InputEventRecord::of(InputEventRecord::kTypeKey, 705, 0), InputEventRecord::of(0, 0, 0)});
    EXPECT_EQ(takeKeys(2), (QStringList{"press 705", "release 705"}));
}

TEST_F(InputDevicesTest, TornAndOversizedReadsAreDroppedWhole)
{
    ControlPanelHandler panel(QString::fromStdString(kPanel0), 0);
    // One and a half records, the first a whole key press.
    std::vector<uint8_t> torn(24);
    // A record takes 16 of the 24 bytes, and the other 8 stay zero. The complete press in front
    // has to be lost with the torn rest.
    InputEventRecord::of(InputEventRecord::kTypeKey, 706, 1).encode(torn.data());
    devices_.sendBytes(kPanel0, torn);
    // Waiting here before sending more ties each error line to one read.
    ASSERT_TRUE(processEventsUntil([&] { return log_.count("Error reading control panel") == 1; }));
    // 65 records: more than one read may take.
    devices_.send(kPanel0, std::vector<InputEventRecord>(65, InputEventRecord::of(1, 706, 1)));
    ASSERT_TRUE(processEventsUntil([&] { return log_.count("Error reading control panel") == 2; }));
    // Later reads are handled normally.
    devices_.sendKey(kPanel0, 707, 1);
    // A press that leaked from either bad read would stand before this one as "press 706".
    EXPECT_EQ(takeKeys(1), QStringList{"press 707"});
    EXPECT_EQ(log_.count("Error reading control panel"), 2);
}

TEST_F(InputDevicesTest, LedStatesGoBackAsOneRecordEach)
{
    ControlPanelHandler panel(QString::fromStdString(kPanel0), 0);
    panel.setLed(33, 1);
    panel.setLed(20, 2);
    // No events are processed between setLed() and this call, so setLed() has to write to the
    // device before it returns. The value 2 goes through unchanged.
    const std::vector<InputEventRecord> written = devices_.takeWritten(kPanel0);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].describe(), "led 33 1");
    EXPECT_EQ(written[1].describe(), "led 20 2");
    EXPECT_EQ(written[0].seconds, 0);
    EXPECT_EQ(written[0].microseconds, 0);
}

TEST_F(InputDevicesTest, ADeviceThatCannotBeOpenedStaysSilent)
{
    ControlPanelHandler panel(QStringLiteral("/dev/input/event9"), 0);
    RotaryEncoderHandler encoder(QStringLiteral("/dev/input/event8"));
    // Setting an LED without an open device must do no harm. The count of 1 below also shows that
    // this call logs no second failure.
    panel.setLed(1, 1);
    EXPECT_EQ(log_.count("Cannot open /dev/input/event9: No such file or directory"), 1);
    EXPECT_EQ(log_.count("Cannot open /dev/input/event8: No such file or directory"), 1);
}

TEST_F(InputDevicesTest, DescriptorZeroIsAnOpenDeviceAndIsClosedWithTheHandler)
{
    devices_.openAsDescriptorZero(kPanel0);
    auto panel = std::make_unique<ControlPanelHandler>(QString::fromStdString(kPanel0), 0);
    // Descriptor 0 is a valid result of open(); a test such as "fd > 0" in the handler would take
    // the device for closed, and then neither read nor close it.
    ASSERT_TRUE(devices_.isOpen(kPanel0));
    devices_.sendKey(kPanel0, 736, 1);
    EXPECT_EQ(takeKeys(1), QStringList{"press 736"});
    panel.reset();
    EXPECT_FALSE(devices_.isOpen(kPanel0));
}

// A detent steps five times when it follows one in the same direction by less than 50 ms,
// otherwise once. Direction -1 gives A or Q, 1 gives D or E.
TEST_F(InputDevicesTest, EncoderDetentsStepOnceOrFiveTimesByTheirPace)
{
    struct Detent
    {
        int direction;
        int32_t seconds;
        int32_t microseconds;
    };
    struct Case
    {
        const char* name;
        std::vector<Detent> detents;
        QString keys;  // A up, D down, Q five up, E five down
    };
    // "across a second" is 1,000,000 + 10,000 - 990,000 = 20,000 microseconds, so fast, although
    // the microseconds alone go down. The stamp from before gives -2 s, which must not pass as a
    // short gap. The first case lies 20 ms after time zero, so an initial zero must not be taken
    // for an earlier detent.
    const Case cases[] = {
        {"the first detent is single, however soon", {{-1, 0, 20000}}, "A"},
        {"20 ms apart", {{-1, 5, 0}, {-1, 5, 20000}, {-1, 5, 40000}}, "AQQ"},
        {"80 ms apart", {{-1, 5, 0}, {-1, 5, 80000}}, "AA"},
        {"50 ms is slow", {{1, 5, 0}, {1, 5, 50000}}, "DD"},
        {"a turn within 50 ms steps once", {{1, 5, 0}, {-1, 5, 10000}, {-1, 5, 20000}}, "DAQ"},
        {"across a second", {{1, 5, 990000}, {1, 6, 10000}}, "DE"},
        {"a time stamp from before", {{1, 5, 0}, {1, 6, 0}, {1, 4, 0}}, "DDE"},
    };
    for (const Case& c : cases) {
        // A new handler for each case, so the last detent of one case cannot set the pace for the
        // next.
        RotaryEncoderHandler encoder(QString::fromStdString(kEncoder));
        QStringList expected;
        // Qt's key codes for A to Z equal the Unicode values of the capital letters, so "A"
        // becomes "press 65" and "release 65". Five steps are still one key pair.
        for (const QChar key : c.keys) {
            expected << QStringLiteral("press %1").arg(key.unicode())
                     << QStringLiteral("release %1").arg(key.unicode());
        }
        for (const Detent& d : c.detents) {
            // The movement and the record that closes it travel in one send; the direction is in
            // the first and the time in the second.
            devices_.send(kEncoder,
                          {InputEventRecord::of(InputEventRecord::kTypeRel, 0, d.direction),
                           stamped(InputEventRecord::kTypeSyn, 0, d.seconds, d.microseconds)});
        }
        EXPECT_EQ(takeKeys(expected.size()), expected) << c.name;
    }
}

TEST_F(InputDevicesTest, ATornEncoderReadIsDropped)
{
    RotaryEncoderHandler encoder(QString::fromStdString(kEncoder));
    // Half a record: 8 of 16 bytes.
    devices_.sendBytes(kEncoder, std::vector<uint8_t>(8));
    ASSERT_TRUE(processEventsUntil([&] { return log_.count("Error reading rotary events") == 1; }));
    EXPECT_TRUE(recorder_.keys.isEmpty());
}

}  // namespace

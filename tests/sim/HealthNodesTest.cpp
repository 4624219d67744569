// The module HEALTH nodes and the FANCONTROL nodes over the poller on the
// standard chassis: their properties and readings, the optional 48 V
// properties, transitions with their logs, the tray states, and the fan
// duties the chips receive.
#include "health/HealthBoardSource.h"
#include "health/HealthLog.h"
#include "health/ZarNPowerTrayFanControlNode.h"
#include "health/ZarnAdaptiveFanControl.h"
#include "health/ZarnCecuHealthNode.h"
#include "health/ZarnHealthStatus.h"
#include "health/ZarnHsmbFanControlNode.h"
#include "health/ZarnHsmbHealthNode.h"
#include "health/ZarnPowerTrayHealthNode.h"

#include "FrameDevicesFixture.h"
#include "app/SettingsDatabase.h"
#include "app/ZarnNodeStructure.h"
#include "objecttree/PropertyDescriptorList.h"
#include "objecttree/PropertyText.h"
#include "objecttree/RecordingLog.h"
#include "routing/ZarnCrosspoint.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/Platform.h"
#include "sim/Emc2300Chip.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

// Chip temperatures as a test sets them.
class FakeCrosspoint : public ZarnCrosspoint
{
public:
    explicit FakeCrosspoint(TimerService* service) : ZarnCrosspoint(service) {}
    bool init() override { return true; }
    CrosspointHardwareInterface* getCrosspointHardwareInterface() override { return nullptr; }
    // The hardware nodes read their chip temperatures here, so writing to temperatures[] takes
    // effect at the next tick. A chip number beyond the two gives 0 instead of reading past the
    // array.
    float getAvarageCurrentXpTemperature(unsigned char chip) override
    {
        return chip < 2 ? temperatures[chip] : 0.0f;
    }
    void tick() override {}
    const char* DebugProtocol__ChipName(unsigned char, unsigned char) override { return ""; }
    unsigned int DebugProtocol__Read(unsigned char, unsigned char, unsigned char, unsigned char,
                                     unsigned char, unsigned char*) override
    {
        return 0;
    }
    unsigned int DebugProtocol__Write(unsigned char, unsigned char, unsigned char, unsigned char,
                                      unsigned char, unsigned char*) override
    {
        return 0;
    }
    float temperatures[2] = {35.0f, 35.0f};
};

// No boards at all: the frame is empty and its link runs.
class NoBoards : public HealthBoardSource
{
public:
    // The object registers itself as the board source and withdraws when destroyed. Held as a
    // fixture member, it stays installed through TearDown, after the nodes of the test are gone.
    NoBoards() { install(this); }
    ~NoBoards() override { install(nullptr); }
    bool isBoardCommunicationGood() override { return true; }
    int getBoardState(unsigned int) override { return kNoBoard; }
    bool findMisplacedBoard() override { return misplaced; }
    bool misplaced = false;
};

std::vector<std::string> propertyNames(Bx3Node& node)
{
    PropertyDescriptorList list;
    EXPECT_EQ(node.getPropertyList(&list), BX3_OK);
    std::vector<std::string> names;
    for (unsigned int i = 0; i < list.getPropertyCount(); ++i) {
        names.push_back(list.getPropertyDescriptorByIndex(i)->name);
    }
    return names;
}

// A property that does not exist gives an empty text without failing the test, while one that
// exists but cannot be read does fail it.
std::string valueOf(Bx3Node& node, const char* property)
{
    std::string text;
    std::shared_ptr<Property> found = node.getPropertyPointer(property);
    if (found) {
        EXPECT_EQ(found->getValueText(text), BX3_OK);
    }
    return text;
}

class HealthNodesTest : public FrameDevicesFixture
{
protected:
    void SetUp() override
    {
        FrameDevicesFixture::SetUp();
        HealthLog::set(&log_);
        // The log is set before this so that messages from the start-up are caught too. With true
        // as the second argument drawer 2 is left unsupervised; SupervisedSecondDrawerTest passes
        // false to have it watched.
        ZarnHealthStatus::init(bxr::Platform::get().i2cBus("/dev/i2c-2"), true);
        status_ = ZarnHealthStatus::getInstance();
        ASSERT_NE(status_, nullptr);
        tray2_ = chassis_->findChip<sim::Emc2300Chip>("i2c-2", sim::Emc2300Chip::kTray2Address7);
        hsmbChip_ = chassis_->findChip<sim::Emc2300Chip>("i2c-2", sim::Emc2300Chip::kHsmbAddress7);
        crosspoint_ = std::make_unique<FakeCrosspoint>(&service_);
    }
    void TearDown() override
    {
        // The poller is destroyed while the platform whose I2C bus it was given is still selected,
        // and the log is withdrawn before the log_ member goes away.
        crosspoint_.reset();
        ZarnHealthStatus::destroy();
        HealthLog::set(nullptr);
        FrameDevicesFixture::TearDown();
    }
    // One second of the chassis: the drawers' presence, the poll, the node.
    void pass(HealthNode& node)
    {
        // The order matters: the ticks find out which drawers are present, readValues() then polls
        // the chips with that knowledge, and the node only shows what the poll left.
        status_->getPowerDrawer1().tick();
        status_->getPowerDrawer2().tick();
        status_->readValues();
        node.tick();
    }
    void setSocTemperature(const char* milliDegrees)
    {
        // The kernel's form of the temperature is written, in thousandths of a degree, so "48500"
        // stands for 48.5 C. The path is resolved so that the file lands below the test's own
        // root.
        std::ofstream(bxr::SystemRoot::resolve(ZarnHealthStatus::kSocTemperaturePath))
            << milliDegrees << "\n";
    }
    // The messages with the tag, from the entry with that number on.
    std::vector<RecordingLog::Entry> entriesTagged(const std::string& tag, size_t from = 0) const
    {
        std::vector<RecordingLog::Entry> found;
        const std::vector<RecordingLog::Entry> entries = log_.entries();
        for (size_t i = from; i < entries.size(); ++i) {
            if (entries[i].tag == tag) {
                found.push_back(entries[i]);
            }
        }
        return found;
    }

    RecordingLog log_;
    NoBoards boards_;
    TimerService service_;
    ZarnHealthStatus* status_ = nullptr;
    std::shared_ptr<sim::Emc2300Chip> tray2_;
    std::shared_ptr<sim::Emc2300Chip> hsmbChip_;
    std::unique_ptr<FakeCrosspoint> crosspoint_;
};

// A reading is shown with its unit, then an inner and an outer pair of limits: 12.01 V lies within
// 11.50 to 12.60 and within 11.00 to 13.00. The two closing numbers equal the reading after this
// first pass. The 48 V property is absent until the first pass has found the drawer, which is why
// the list is compared both before and after it.
TEST_F(HealthNodesTest, MotherboardShowsItsRailsAndThe48VoltRailWhileADrawerFeedsIt)
{
    ZarnHsmbHealthNode hsmb(crosspoint_.get(), &service_);
    const std::vector<std::string> initial = {
        "Voltage0_1V0",           "Voltage1_1V2",     "Voltage2_1V5", "Voltage3_3V3",
        "Voltage4_5V0",           "Voltage5_12V0",    "Temperature0", "Temperature1",
        "Temperature2",           "FanSpeed0",        "FanSpeed1",    "FanSpeed2",
        "BoardsInRightSlotState", "TemperatureState", "VoltageState", "FanState",
        "OverallHealthState"};
    EXPECT_EQ(propertyNames(hsmb), initial);

    pass(hsmb);
    EXPECT_EQ(valueOf(hsmb, "Voltage5_12V0"), "12.01 V;11.50;12.60;11.00;13.00;12.01;12.01");
    EXPECT_EQ(valueOf(hsmb, "Voltage0_1V0"), "1.05 V;1.02;1.08;1.00;1.10;1.05;1.05");
    EXPECT_EQ(valueOf(hsmb, "Temperature0"), "35.00 C;0.00;75.00;0.00;85.00;35.00;35.00");
    EXPECT_EQ(valueOf(hsmb, "FanSpeed2").substr(0, 12), "2000.00 RPM;");
    EXPECT_EQ(valueOf(hsmb, "OverallHealthState"), "OK");
    // Drawer 1 is a "ZARN-PDX-B": a 48 V output, shown at the end.
    std::vector<std::string> with48V = initial;
    with48V.push_back("Voltage6_48V0");
    EXPECT_EQ(propertyNames(hsmb), with48V);
    EXPECT_EQ(valueOf(hsmb, "Voltage6_48V0"), "48.04 V;46.00;52.00;44.00;56.00;48.04;48.04");

    // With the device at 0x52 gone, drawer 1 no longer counts as a 48 V source and the next pass
    // takes the property away again. Neither the arrival nor the loss is logged.
    chassis_->faults().set("i2c-2:52", sim::FaultKind::missing);
    pass(hsmb);
    EXPECT_EQ(propertyNames(hsmb), initial);
    EXPECT_TRUE(log_.entries().empty());
}

TEST_F(HealthNodesTest, ARailLeavingItsErrorBandIsLoggedOnceEachWay)
{
    ZarnHsmbHealthNode hsmb(crosspoint_.get(), &service_);
    pass(hsmb);
    tray2_->poke(0x20, 200);
    pass(hsmb);
    pass(hsmb);
    EXPECT_EQ(valueOf(hsmb, "VoltageState"), "Error");
    EXPECT_EQ(valueOf(hsmb, "OverallHealthState"), "Error");
    tray2_->poke(0x20, 184);
    pass(hsmb);
    EXPECT_EQ(valueOf(hsmb, "VoltageState"), "OK");
    const std::vector<RecordingLog::Entry> entries = entriesTagged("HSMB");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "Voltage5_12V0,13.05");
    EXPECT_EQ(entries[0].level, Log::Error);
    EXPECT_EQ(entries[0].code, 5u);
    EXPECT_EQ(entries[1].text, "Voltage5_12V0,12.01");
    EXPECT_EQ(entries[1].level, Log::Notice);
}

// The chip messages are checked at and around their limits: exactly 100 counts as hot, 101.25 as
// baked, and both 125 and -55 as a faulty chip. Each pass has to give one message only, so a
// higher level replaces the lower one instead of adding to it.
TEST_F(HealthNodesTest, HotChipsAndStillFansAndMisplacedBoardsShowOnTheMotherboard)
{
    ZarnHsmbHealthNode hsmb(crosspoint_.get(), &service_);
    const struct
    {
        float temperature;
        const char* message;
    } chips[] = {{100.0f, "QORXP chip #0: getting hot"},
                 {101.25f, "QORXP chip #0: getting baked"},
                 {125.0f, "QORXP chip #0 is probably faulty"},
                 {-55.0f, "QORXP chip #0 is probably faulty"}};
    for (const auto& chip : chips) {
        crosspoint_->temperatures[0] = chip.temperature;
        // The log keeps growing through the test. Remembering its length here limits the check to
        // the messages of this pass.
        const size_t seen = log_.entries().size();
        pass(hsmb);
        const std::vector<RecordingLog::Entry> hw = entriesTagged("HW", seen);
        ASSERT_EQ(hw.size(), 1u) << chip.temperature;
        EXPECT_EQ(hw[0].text, chip.message);
        EXPECT_EQ(hw[0].level, Log::Error);
    }
    crosspoint_->temperatures[0] = 35.0f;
    pass(hsmb);
    EXPECT_EQ(valueOf(hsmb, "TemperatureState"), "OK");

    // Fan 1 (tachometer 3) stops: its count reads as no reading at all.
    hsmbChip_->setTachometer(2, 0xFFFF);
    // Taken again because the temperature steps may have logged under the same "HSMB" tag, and
    // only the fan's entry is to be counted.
    const size_t seen = log_.entries().size();
    pass(hsmb);
    EXPECT_EQ(valueOf(hsmb, "FanState"), "Error");
    const std::vector<RecordingLog::Entry> fans = entriesTagged("HSMB", seen);
    ASSERT_EQ(fans.size(), 1u);
    EXPECT_EQ(fans[0].text, "FanSpeed0,0");
    EXPECT_EQ(fans[0].code, 0u);

    hsmbChip_->setTachometer(2, 5400);
    boards_.misplaced = true;
    pass(hsmb);
    EXPECT_EQ(valueOf(hsmb, "FanState"), "OK");
    // The fan is turning again, so the overall error comes from the misplaced board: it counts as
    // a warning in its own property but as an error in the summary.
    EXPECT_EQ(valueOf(hsmb, "BoardsInRightSlotState"), "Warning");
    EXPECT_EQ(valueOf(hsmb, "OverallHealthState"), "Error");
}

// Each step starts from the state the previous one left, so the order of the table is part of the
// test. With this one reading as the only input, the overall state must equal the temperature
// state at every step.
TEST_F(HealthNodesTest, ControllerModuleFollowsItsSocTemperatureWithHysteresis)
{
    ZarnCecuHealthNode cecu(&service_);
    EXPECT_EQ(propertyNames(cecu),
              (std::vector<std::string>{"Temperature0", "TemperatureState", "OverallHealthState"}));
    const struct
    {
        const char* milliDegrees;
        const char* state;
    } steps[] = {{"45000", "OK"},
                 {"66000", "OK"},
                 {"67000", "Warning"},
                 {"72000", "Error"},
                 {"48500", "OK"}};
    for (const auto& step : steps) {
        setSocTemperature(step.milliDegrees);
        pass(cecu);
        EXPECT_EQ(valueOf(cecu, "TemperatureState"), step.state) << step.milliDegrees;
        EXPECT_EQ(valueOf(cecu, "OverallHealthState"), step.state) << step.milliDegrees;
    }
    EXPECT_FLOAT_EQ(cecu.getTemperature(), 48.5f);
    // Five steps but three entries: only the changes to Warning, to Error and back to OK are
    // logged, while the first two readings keep the initial state.
    EXPECT_EQ(entriesTagged("CECU").size(), 3u);
}

// The three properties of the second output join the list at the first pass, once drawer 1 is
// known to have a 48 V output. They are appended behind the states, so the positions of the first
// eleven do not move.
TEST_F(HealthNodesTest, TrayOneShowsItsSupplyAndItsSecondOutput)
{
    ZarnPowerTrayHealthNode tray(true, &service_);
    const std::vector<std::string> initial = {
        "Enabled",  "FanSpeed0",        "Temperature0",      "Current0",
        "DcOk0",    "PowerGood0",       "TemperatureState",  "CurrentState",
        "FanState", "PowerDrawerState", "OverallHealthState"};
    EXPECT_EQ(propertyNames(tray), initial);
    pass(tray);
    std::vector<std::string> with48V = initial;
    with48V.insert(with48V.end(), {"Current1", "DcOk1", "PowerGood1"});
    EXPECT_EQ(propertyNames(tray), with48V);
    EXPECT_EQ(valueOf(tray, "Enabled"), "true");
    EXPECT_EQ(valueOf(tray, "PowerDrawerState"), "Operational");
    EXPECT_EQ(valueOf(tray, "DcOk1"), "true");
    EXPECT_EQ(valueOf(tray, "Current0").substr(0, 8), "10.74 A;");
    EXPECT_EQ(valueOf(tray, "Current1").substr(0, 7), "7.50 A;");
    EXPECT_EQ(valueOf(tray, "Temperature0").substr(0, 8), "35.74 C;");
    EXPECT_EQ(valueOf(tray, "OverallHealthState"), "OK");

    // Power-good of the second output drops: the drawer fails.
    chassis_->findChip<sim::Emc2300Chip>("i2c-2", sim::Emc2300Chip::kTray1Address7)
        ->poke(0x43, 0x07);
    // Against the healthy 0x0F, the value 0x07 clears bit 3 of register 0x43, the power-good input
    // of the second output. That bit alone is enough to fail the drawer and the whole tray.
    pass(tray);
    EXPECT_EQ(valueOf(tray, "PowerGood1"), "false");
    EXPECT_EQ(valueOf(tray, "PowerDrawerState"), "Fail");
    EXPECT_EQ(valueOf(tray, "OverallHealthState"), "Error");
}

// A drawer that is not supervised must not raise an alarm: its fan reads 0 RPM, yet the overall
// state stays OK because the drawer counts as not present.
TEST_F(HealthNodesTest, AnUnsupervisedTrayTwoOnlySaysSo)
{
    ZarnPowerTrayHealthNode tray(false, &service_);
    pass(tray);
    EXPECT_EQ(valueOf(tray, "Enabled"), "false");
    EXPECT_EQ(valueOf(tray, "PowerDrawerState"), "Not present");
    EXPECT_EQ(valueOf(tray, "OverallHealthState"), "OK");
    EXPECT_EQ(valueOf(tray, "FanSpeed0").substr(0, 9), "0.00 RPM;");
}

// A small object tree is built for the fan nodes, because the path under which a duty is stored
// comes from a node's place in it. The root has an empty name, so a node below HSMB is stored as
// "/HSMB/FANCONTROL".
class FanControlNodesTest : public HealthNodesTest
{
protected:
    void SetUp() override
    {
        HealthNodesTest::SetUp();
        root_ = std::make_shared<Bx3Node>("");
        health_ = std::make_shared<Bx3Node>("HEALTH");
        hsmbNode_ = std::make_shared<Bx3Node>("HSMB");
        combiner_ = std::make_shared<Bx3Node>("POWERCOMBINER");
        root_->addChildNode(hsmbNode_);
        root_->addChildNode(combiner_);
        // The reported state is shared by all fan nodes and outlives them. It is reset before and
        // after each test so that no result depends on which test ran earlier.
        ZarnAdaptiveFanControl::resetReportedState();
    }
    void TearDown() override
    {
        ZarnAdaptiveFanControl::resetReportedState();
        HealthNodesTest::TearDown();
    }
    // Reads the duty register of an output straight from the chip model, without going through the
    // bus. The -1 keeps an unreadable register apart from a real duty of 0.
    int duty(const std::shared_ptr<sim::Emc2300Chip>& chip, uint8_t output)
    {
        uint8_t value = 0;
        return chip->peek(0x30 + output, &value) ? value : -1;
    }

    SettingsDatabase database_;
    std::shared_ptr<Bx3Node> root_;
    std::shared_ptr<Bx3Node> health_;
    std::shared_ptr<Bx3Node> hsmbNode_;
    std::shared_ptr<Bx3Node> combiner_;
};

// Two steps are kept apart here: the constructor already sends the default duty to the chip, while
// init() stores the values and needs the node to be linked into the tree first.
TEST_F(FanControlNodesTest, NodesStartAtTheirDefaultsAndKeepThemStored)
{
    auto fans = std::make_shared<ZarnHsmbFanControlNode>(&service_);
    for (uint8_t output = 0; output < 3; ++output) {
        EXPECT_EQ(duty(hsmbChip_, output), HSMB_FAN_PWM_DEFAULT);
    }
    hsmbNode_->addChildNode(fans);
    fans->init();
    EXPECT_EQ(database_.stored("/HSMB/FANCONTROL", "Fan2Pwm"), "153");
    EXPECT_EQ(database_.stored("/HSMB/FANCONTROL", "AutoFanControlDisabled"), "false");
    EXPECT_EQ(propertyNames(*fans), (std::vector<std::string>{"AutoFanControlDisabled", "Fan1Pwm",
                                                              "Fan2Pwm", "Fan3Pwm"}));
    // 256 is the first value that no longer fits the chip's 8-bit duty, and it has to be refused
    // rather than wrapped to 0.
    char tooLarge[] = "256";
    EXPECT_EQ(fans->setPropertyValue("Fan1Pwm", tooLarge, sizeof tooLarge), BX3_INVALID_VALUE);

    auto trays = std::make_shared<ZarNPowerTrayFanControlNode>(&service_);
    auto tray1 = chassis_->findChip<sim::Emc2300Chip>("i2c-2", sim::Emc2300Chip::kTray1Address7);
    EXPECT_EQ(duty(tray1, 0), PSU_FAN_PWM_DEFAULT);
    EXPECT_EQ(duty(tray2_, 0), 0);  // drawer 2 is not supervised
    combiner_->addChildNode(trays);
    trays->init();
    EXPECT_EQ(database_.stored("/POWERCOMBINER/FANCONTROL", "Fan1Pwm"), "103");
}

// Automatic control is switched off first, so the tick applies the stored duties instead of
// computing its own.
TEST_F(FanControlNodesTest, ManualDutiesApplyAsTheyAre)
{
    auto fans = std::make_shared<ZarnHsmbFanControlNode>(&service_);
    hsmbNode_->addChildNode(fans);
    fans->init();
    char on[] = "true";
    char value[] = "200";
    ASSERT_EQ(fans->setPropertyValue("AutoFanControlDisabled", on, sizeof on), BX3_OK);
    ASSERT_EQ(fans->setPropertyValue("Fan2Pwm", value, sizeof value), BX3_OK);
    markLog();
    fans->tick();
    // Fan 2 is output 0; fans 1 and 3 keep their own values.
    EXPECT_EQ(duty(hsmbChip_, 0), 200);
    EXPECT_EQ(duty(hsmbChip_, 1), HSMB_FAN_PWM_DEFAULT);
    EXPECT_EQ(duty(hsmbChip_, 2), HSMB_FAN_PWM_DEFAULT);
    // Exactly one write to register 0x30 is expected from the tick, with 200 as hex C8. The log
    // was marked after the properties were set, so this write comes from the tick.
    EXPECT_EQ(newLinesOf("i2c-2 2E W 30"), Lines{"i2c-2 2E W 30 C8"});
    EXPECT_EQ(database_.stored("/HSMB/FANCONTROL", "Fan2Pwm"), "200");
}

// A /HEALTH child with a temperature not measured yet (full drive), whose
// property list waits at a gate the first time: it holds a tick inside its
// duty computation, after the tick found automatic control on.
class GatedHealthChild : public Bx3Node
{
public:
    explicit GatedHealthChild(const char* name) : Bx3Node(name)
    {
        // The reading of 0.00 C is what marks the temperature as not measured. The text has the
        // same form as the health nodes' own values, since the duty computation takes it from this
        // property.
        auto reading = std::make_shared<PropertyText>("Temperature0", "", 100);
        EXPECT_EQ(reading->setValue("0.00 C;0.00;75.00;0.00;85.00;0.00;0.00"), BX3_OK);
        addProperty(reading);
    }
    Bx3ErrorCodes_t getPropertyList(PropertyDescriptorList* list) override
    {
        {
            // The lock covers only the wait, in a block of its own, so the list is built without
            // holding it. Once released_ is set it stays set, and later ticks pass through without
            // stopping.
            std::unique_lock<std::mutex> lock(mutex_);
            entered_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        }
        return Bx3Node::getPropertyList(list);
    }
    // False when the tick ended without reaching the gate.
    bool waitUntilEntered()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Waiting for either event keeps the test from hanging: when the tick never asks for this
        // list, tickEnded() wakes the caller and the answer is false.
        changed_.wait(lock, [this] { return entered_ || ended_; });
        return entered_;
    }
    void tickEnded()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag is set under the lock, so the waiting tick cannot miss the change between
        // testing the condition and going to sleep.
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
    bool ended_ = false;
};

struct TakeOver
{
    const char* name;
    bool tray;
    // The /HEALTH child the node's duty comes from.
    const char* source;
    const char* fan;
    // The chip output of that fan.
    uint8_t output;
};

// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// bytes of the structure.
void PrintTo(const TakeOver& take, std::ostream* out)
{
    *out << take.name;
}

class FanControlTakeOverTest : public FanControlNodesTest,
                               public ::testing::WithParamInterface<TakeOver>
{
protected:
    void TearDown() override
    {
        // The node structure is global and was started with health_, so it is taken down before
        // the fixture releases its nodes and the next case starts its own.
        ZarnNodeStructure::destroyInstance();
        FanControlNodesTest::TearDown();
    }
};

// A controller that switches automatic control off and sets a duty while a
// tick computes its own: the controller's duty stays, stored and applied.
TEST_P(FanControlTakeOverTest, AControllersDutyOutlivesTheTickItInterrupted)
{
    // The two cases differ only in the node, the chip and the storage path; the sequence after
    // that is common. The gated child has to be in place before the first tick, since it is what
    // stops the tick halfway.
    const TakeOver& take = GetParam();
    auto gated = std::make_shared<GatedHealthChild>(take.source);
    health_->addChildNode(gated);
    ASSERT_TRUE(ZarnNodeStructure::init(health_));
    std::shared_ptr<ZarnFanControlNode> fans;
    std::shared_ptr<sim::Emc2300Chip> chip = hsmbChip_;
    std::string path = "/HSMB/FANCONTROL";
    if (take.tray) {
        // The tray's duty depends on drawer 1, so its presence has to be established and polled
        // before the node is built. The assertion stops the test here if the drawer was not found.
        status_->getPowerDrawer1().tick();
        status_->readValues();
        ASSERT_NE(status_->getPsu1State(), ZarnHealthStatus::notPresent);
        fans = std::make_shared<ZarNPowerTrayFanControlNode>(&service_);
        combiner_->addChildNode(fans);
        chip = chassis_->findChip<sim::Emc2300Chip>("i2c-2", sim::Emc2300Chip::kTray1Address7);
        path = "/POWERCOMBINER/FANCONTROL";
    } else {
        fans = std::make_shared<ZarnHsmbFanControlNode>(&service_);
        hsmbNode_->addChildNode(fans);
    }
    fans->init();
    // The property is a negative one: "false" leaves automatic control on, which the first tick
    // must find in order to compute a duty at all.
    char off[] = "false";
    ASSERT_EQ(fans->setPropertyValue("AutoFanControlDisabled", off, sizeof off), BX3_OK);

    // The tick runs in its own thread because it will block at the gate while this thread plays
    // the controller.
    std::thread tick([&fans, &gated] {
        fans->tick();
        gated->tickEnded();
    });
    const bool entered = gated->waitUntilEntered();
    EXPECT_TRUE(entered) << "the tick did not compute a duty";
    char on[] = "true";
    char value[] = "200";
    // The tick is still held at the gate here. Both calls have to return without waiting for it to
    // finish; a node that kept its lock while computing the duty would hang the test at this
    // point.
    EXPECT_EQ(fans->setPropertyValue("AutoFanControlDisabled", on, sizeof on), BX3_OK);
    EXPECT_EQ(fans->setPropertyValue(take.fan, value, sizeof value), BX3_OK);
    gated->release();
    tick.join();

    // The resumed tick has finished by now with a duty of its own in hand. Both the property and
    // the database must still show the controller's 200, so the late result was discarded.
    EXPECT_EQ(valueOf(*fans, take.fan), "200");
    EXPECT_EQ(database_.stored(path, take.fan), "200");
    // A second tick, now under manual control and with the gate open, brings the kept duty to the
    // chip.
    fans->tick();
    EXPECT_EQ(duty(chip, take.output), 200);
}

INSTANTIATE_TEST_SUITE_P(Nodes, FanControlTakeOverTest,
                         ::testing::Values(TakeOver{"Motherboard", false, "HSMB", "Fan2Pwm", 0},
                                           TakeOver{"Tray", true, "POWERDRAWER1", "Fan1Pwm", 0}),
                         [](const ::testing::TestParamInfo<TakeOver>& param) {
                             // The case's name becomes part of the test's name, so it may contain
                             // only letters and digits.
                             return std::string(param.param.name);
                         });

class SupervisedSecondDrawerTest : public FrameDevicesFixture
{
protected:
    void SetUp() override
    {
        FrameDevicesFixture::SetUp();
        HealthLog::set(&log_);
        // The false is the difference to HealthNodesTest: here drawer 2 is supervised, which the
        // comparison of the two currents needs.
        ZarnHealthStatus::init(bxr::Platform::get().i2cBus("/dev/i2c-2"), false);
        status_ = ZarnHealthStatus::getInstance();
        ASSERT_NE(status_, nullptr);
        tray1_ = chassis_->findChip<sim::Emc2300Chip>("i2c-2", sim::Emc2300Chip::kTray1Address7);
        tray2_ = chassis_->findChip<sim::Emc2300Chip>("i2c-2", sim::Emc2300Chip::kTray2Address7);
        // Drawer 2 as healthy as drawer 1: both feed the 48 V rail.
        for (const auto& reading :
             {std::pair<uint8_t, uint8_t>{0x23, 96}, {0x24, 32}, {0x43, 0x0F}}) {
            tray2_->poke(reading.first, reading.second);
        }
    }
    void TearDown() override
    {
        // As in HealthNodesTest, the poller and the log are withdrawn while the platform and log_
        // still exist.
        ZarnHealthStatus::destroy();
        HealthLog::set(nullptr);
        FrameDevicesFixture::TearDown();
    }
    void pass(HealthNode& node)
    {
        status_->getPowerDrawer1().tick();
        status_->getPowerDrawer2().tick();
        status_->readValues();
        node.tick();
    }

    RecordingLog log_;
    NoBoards boards_;
    TimerService service_;
    ZarnHealthStatus* status_ = nullptr;
    std::shared_ptr<sim::Emc2300Chip> tray1_;
    std::shared_ptr<sim::Emc2300Chip> tray2_;
};

TEST_F(SupervisedSecondDrawerTest, UnevenCurrentsOnThe48VoltRailAreAnError)
{
    // Declared before the node that takes its address, so it is destroyed after it.
    FakeCrosspoint crosspoint(&service_);
    ZarnHsmbHealthNode hsmb(&crosspoint, &service_);
    // 48 V currents from the shunts' Vccp inputs (0.1 V per ampere).
    const struct
    {
        uint8_t tray1;
        uint8_t tray2;
        const char* uneven;
        const char* overall;
    } cases[] = {{85, 107, "true", "Error"},  // 9.96 A and 12.54 A
                 {85, 102, "false", "OK"},    // 9.96 A and 11.95 A
                 {107, 85, "true", "Error"}};
    // One node runs through all three cases, so the middle one also shows that the error clears by
    // itself. A gap of 2.58 A between the drawers is uneven and one of 1.99 A is not; the last
    // case swaps the drawers to show that it does not matter which one carries more.
    for (const auto& c : cases) {
        tray1_->poke(0x21, c.tray1);
        tray2_->poke(0x21, c.tray2);
        pass(hsmb);
        EXPECT_EQ(valueOf(hsmb, "UnevenCurrentShare"), c.uneven) << int(c.tray2);
        EXPECT_EQ(valueOf(hsmb, "OverallHealthState"), c.overall) << int(c.tray2);
    }
    // Shown after the 48 V rail, both added at the first tick.
    const std::vector<std::string> names = propertyNames(hsmb);
    // The motherboard starts with 17 properties, indices 0 to 16, so the two additions take 17 and
    // 18. With drawer 2 unsupervised only the first of them appears.
    ASSERT_EQ(names.size(), 19u);
    EXPECT_EQ(names[17], "Voltage6_48V0");
    EXPECT_EQ(names[18], "UnevenCurrentShare");
}

}  // namespace

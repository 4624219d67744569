// The health poller and the power drawers on the standard chassis: the
// monitors' start-up and set-up as the chips see it, the readings of a
// healthy chassis, the drawer states, and the drawers' views while drawers
// are pulled, broken and mended.
#include "health/ZarnHealthStatus.h"

#include "FrameDevicesFixture.h"
#include "health/HealthLog.h"
#include "health/PowerDrawerView.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/Property.h"
#include "objecttree/RecordingLog.h"
#include "runtime/hw/I2cDevice.h"
#include "runtime/hw/Platform.h"
#include "sim/Eeprom24xxChip.h"
#include "sim/Emc2300Chip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Runs the global health poller against the simulated chips on i2c-2. SetUp() does not start it: a
// test calls start() itself, so that faults and register values can be planted first. What the
// poller writes to the health log lands in healthLog_, apart from the transactions that newLines()
// returns.
class ZarnHealthStatusTest : public FrameDevicesFixture
{
protected:
    void SetUp() override
    {
        FrameDevicesFixture::SetUp();
        bus_ = bxr::Platform::get().i2cBus("/dev/i2c-2");
        hsmb_ = chassis_->findChip<sim::Emc2300Chip>("i2c-2", sim::Emc2300Chip::kHsmbAddress7);
        tray1_ = chassis_->findChip<sim::Emc2300Chip>("i2c-2", sim::Emc2300Chip::kTray1Address7);
        tray2_ = chassis_->findChip<sim::Emc2300Chip>("i2c-2", sim::Emc2300Chip::kTray2Address7);
        drawer1Eeprom_ = chassis_->findChip<sim::Eeprom24xxChip>("i2c-2", 0x52);
        ASSERT_TRUE(hsmb_ && tray1_ && tray2_ && drawer1Eeprom_);
        HealthLog::set(&healthLog_);
    }
    void TearDown() override
    {
        // The poller goes first, while its chips and log still exist. The log pointer is then
        // cleared because healthLog_ dies with the fixture.
        ZarnHealthStatus::destroy();
        HealthLog::set(nullptr);
        FrameDevicesFixture::TearDown();
    }
    // The texts of the health log's lines that begin with the prefix, from
    // the mark (a count of such lines) on, without the prefix.
    Lines healthLines(const std::string& prefix, size_t mark = 0) const
    {
        Lines found;
        for (const RecordingLog::Entry& entry : healthLog_.entries()) {
            if (entry.text.rfind(prefix, 0) == 0) {
                found.push_back(entry.text.substr(prefix.size()));
            }
        }
        // The mark counts matches of this same prefix, not entries. It is capped at the number
        // found: with 3 matches a mark of 2 gives the last one, and a mark of 5 gives none instead
        // of running past the end.
        return Lines(found.begin() + static_cast<long>(std::min(mark, found.size())), found.end());
    }

    // Starts the poller with drawer 2 unsupervised unless false is passed. While an instance
    // exists, init() changes nothing and the old one is returned, so a restart needs destroy()
    // first.
    ZarnHealthStatus* start(bool secondDrawerAbsent = true)
    {
        ZarnHealthStatus::init(bus_, secondDrawerAbsent);
        return ZarnHealthStatus::getInstance();
    }
    // Looks into the chip model directly. A register byte is 0 to 255, so the -1 of a failed peek
    // cannot be a value read.
    static int reg(const std::shared_ptr<sim::Emc2300Chip>& chip, uint32_t address)
    {
        uint8_t value = 0;
        return chip->peek(address, &value) ? value : -1;
    }
    // Stores the number at EEPROM offsets 8 to 15, lowest byte first: 73402208 is 0x04600760,
    // which gives 60 07 60 04 and four zero bytes.
    void setPartNumber(uint64_t partNumber)
    {
        for (uint32_t i = 0; i < 8; ++i) {
            drawer1Eeprom_->poke(8 + i, static_cast<uint8_t>(partNumber >> (8 * i)));
        }
    }
    size_t countOf(const std::string& line) const
    {
        const Lines lines = newLines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }

    I2cBus* bus_ = nullptr;
    std::shared_ptr<sim::Emc2300Chip> hsmb_;
    std::shared_ptr<sim::Emc2300Chip> tray1_;
    std::shared_ptr<sim::Emc2300Chip> tray2_;
    std::shared_ptr<sim::Eeprom24xxChip> drawer1Eeprom_;
    RecordingLog healthLog_;
};

// A stuck monitor keeps answering 00 at register 40, so init() never sees the ready bit 04 and
// gives up after 100 reads with status 1.
TEST_F(ZarnHealthStatusTest, AMonitorThatNeverGetsReadyIsAskedAHundredTimes)
{
    chassis_->faults().set("emc2300:2E", sim::FaultKind::stuck);
    I2cDevice device(bus_, ZarnHealthStatus::kHsmbMonitorAddress, &Emc2300::i2cSettings);
    Emc2300 chip(&device);
    EXPECT_EQ(chip.init().getValue(), 1u);
    EXPECT_EQ(countOf("i2c-2 2E W 40 R 00"), 100u);
    // The prefix ends in the first digit of the register number, so it catches registers 40 to 4F:
    // the start command W 40 01 must not follow the failed polls.
    EXPECT_EQ(newLinesOf("i2c-2 2E W 4"), Lines(100, "i2c-2 2E W 40 R 00"));
}

TEST_F(ZarnHealthStatusTest, AHealthyMonitorStartsOnItsFirstReadyPoll)
{
    ASSERT_NE(start(), nullptr);
    const Lines lines = newLinesOf("i2c-2 2E");
    ASSERT_GE(lines.size(), 4u);
    // One poll is enough here: the read of register 40 gives 04, so the start bit 01 is written at
    // once, followed by the tachometer modes.
    EXPECT_EQ(
        Lines(lines.begin(), lines.begin() + 4),
        (Lines{"i2c-2 2E W 7F 90", "i2c-2 2E W 40 R 04", "i2c-2 2E W 40 01", "i2c-2 2E W 74 15"}));
}

TEST_F(ZarnHealthStatusTest, SetUpPutsEveryFanOutputUnderManualControlAtFullDuty)
{
    ASSERT_NE(start(true), nullptr);
    // The four registers of an output lie at the same distance from their group's start, so output
    // 2 is checked at 61, 5E, 69 and 32. The masks leave out bits that the test makes no claim
    // about.
    for (uint32_t output = 0; output < 3; ++output) {
        EXPECT_EQ(reg(hsmb_, 0x5F + output) & 0x0F, 0x0E) << output;
        EXPECT_EQ(reg(hsmb_, 0x5C + output) & 0xE0, 0xE0) << output;
        EXPECT_EQ(reg(hsmb_, 0x67 + output), 0x81) << output;
        EXPECT_EQ(reg(hsmb_, 0x30 + output), 0xFF) << output;
    }
    EXPECT_EQ(reg(hsmb_, 0x62) & 0x88, 0);
    // Modes 1 for tachometers 2 to 4 (the fourth in the third's field).
    EXPECT_EQ(reg(hsmb_, 0x74), 0x15);
    for (const auto& tray : {tray1_, tray2_}) {
        EXPECT_EQ(reg(tray, 0x30), 0xFF);
        EXPECT_EQ(reg(tray, 0x5C) & 0xE0, 0xE0);
        EXPECT_EQ(reg(tray, 0x5F) & 0x0F, 0x0E);
    }
    // The unsupervised drawer's second output is held at 0.
    EXPECT_EQ(reg(tray2_, 0x5D) & 0xE0, 0xE0);
    EXPECT_EQ(reg(tray2_, 0x31), 0);
    EXPECT_FALSE(ZarnHealthStatus::getInstance()->isPsu2Enabled());
}

// A monitor that refuses its set-up is one line, and the others are set up.
TEST_F(ZarnHealthStatusTest, AMonitorThatRefusesItsSetUpIsOneLineNamingIt)
{
    // A chip that does not acknowledge refuses each step, so all 10 are counted. A stuck one still
    // takes its register writes and only never gets ready, so just the start is lost, 1 of 6.
    const struct
    {
        const char* target;
        sim::FaultKind kind;
        const char* line;
    } cases[] = {
        {"i2c-2:2E", sim::FaultKind::nack,
         "HSMB hardware monitor: 10 of 10 set-up steps refused, the first: start"},
        {"emc2300:2D", sim::FaultKind::stuck,
         "PSU 2 hardware monitor: 1 of 6 set-up steps refused, the first: start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        chassis_->faults().set(c.target, c.kind);
        const size_t mark = healthLines("").size();
        ASSERT_NE(start(true), nullptr);
        Lines told;
        for (const std::string& line : healthLines("", mark)) {
            if (line.find("hardware monitor") != std::string::npos) {
                told.push_back(line);
            }
        }
        EXPECT_EQ(told, Lines{c.line});
        // The tray 1 monitor took its set-up: its fan runs at full duty.
        EXPECT_EQ(reg(tray1_, 0x30), 0xFF);
        // init() ignores a call while an instance exists, so the next case needs this one gone and
        // its fault removed.
        ZarnHealthStatus::destroy();
        chassis_->faults().set(c.target, sim::FaultKind::none);
    }
}

TEST_F(ZarnHealthStatusTest, ANullBusOrASecondInitChangesNothing)
{
    ZarnHealthStatus::init(nullptr, true);
    EXPECT_EQ(ZarnHealthStatus::getInstance(), nullptr);
    ZarnHealthStatus* first = start(true);
    ASSERT_NE(first, nullptr);
    markLog();
    ZarnHealthStatus::init(bus_, false);
    EXPECT_EQ(ZarnHealthStatus::getInstance(), first);
    EXPECT_FALSE(first->isPsu2Enabled());
    EXPECT_TRUE(newLines().empty());
}

TEST_F(ZarnHealthStatusTest, AHealthyChassisReadsItsNormalValues)
{
    std::ofstream(root_ + "/sys/class/thermal/thermal_zone0/temp") << "48500\n";
    ZarnHealthStatus* health = start(true);
    ASSERT_NE(health, nullptr);
    float v = 0;
    EXPECT_FALSE(health->getHsmbVoltage3V3(v));  // nothing before the first poll
    EXPECT_EQ(health->getPsu1State(), ZarnHealthStatus::notPresent);

    // The drawer's own tick finds the EEPROM and its identity; the poller's tick reads the
    // monitors and the SoC file. The drawer state needs both, so the drawer is polled first.
    health->getPowerDrawer1().tick();
    health->tick();

    const struct
    {
        bool (ZarnHealthStatus::*get)(float&) const;
        float expected;
        const char* name;
    } values[] = {
        {&ZarnHealthStatus::getHsmbVoltage1V05, 1.0547f, "1.05 V"},
        {&ZarnHealthStatus::getHsmbVoltage1V2, 1.1979f, "1.2 V"},
        {&ZarnHealthStatus::getHsmbVoltage1V5, 1.5104f, "1.5 V"},
        {&ZarnHealthStatus::getHsmbVoltage3V3, 3.3f, "3.3 V"},
        {&ZarnHealthStatus::getHsmbVoltage5V, 5.0f, "5 V"},
        {&ZarnHealthStatus::getHsmbVoltage12V, 12.011f, "12 V rail"},
        {&ZarnHealthStatus::getHsmbVoltage48V, 48.040f, "48 V rail"},
        {&ZarnHealthStatus::getHsmbFanSpeed1, 2000.0f, "fan 1"},
        {&ZarnHealthStatus::getHsmbFanSpeed2, 2000.0f, "fan 2"},
        {&ZarnHealthStatus::getHsmbFanSpeed3, 2000.0f, "fan 3"},
        {&ZarnHealthStatus::getPsu1FanSpeed, 2000.0f, "PSU 1 fan"},
        {&ZarnHealthStatus::getPsu1Current12V, 10.736f, "12 V current"},
        {&ZarnHealthStatus::getPsu1Current48V, 7.5f, "48 V current"},
        {&ZarnHealthStatus::getPsu1Temperature, 35.74f, "PSU 1 temperature"},
        {&ZarnHealthStatus::getCecuTemperature, 48.5f, "SoC"},
    };
    for (const auto& value : values) {
        // Each getter returns whether the reading is valid and puts the value into its reference
        // argument, so one v serves the whole table.
        EXPECT_TRUE((health->*value.get)(v)) << value.name;
        EXPECT_NEAR(v, value.expected, 0.005) << value.name;
    }
    bool signal = false;
    // The getter fills signal before && looks at it, so this needs both a valid reading and a set
    // bit.
    EXPECT_TRUE(health->getPsu1DcOk1(signal) && signal);
    EXPECT_TRUE(health->getPsu1PowerGood2(signal) && signal);
    // Drawer 2 is not supervised; the crosspoint temperatures wait for
    // the motherboard node.
    EXPECT_FALSE(health->getPsu2Temperature(v));
    EXPECT_FALSE(health->getPsu2DcOk1(signal));
    EXPECT_FALSE(health->getHsmbXp1Temperature(v));
    health->setHsmbXp1Temperature(61.5f);
    EXPECT_TRUE(health->getHsmbXp1Temperature(v));
    EXPECT_FLOAT_EQ(v, 61.5f);
    EXPECT_EQ(health->getPsu1State(), ZarnHealthStatus::operational);
    EXPECT_TRUE(health->getPsu1Has48VOutput());
    EXPECT_TRUE(health->getHsmbHas48VInput());
    EXPECT_EQ(health->getPsu2State(), ZarnHealthStatus::notPresent);

    // The crosspoint temperature is handed in from outside and holds for one poll: this tick
    // invalidates it until it is set again.
    health->tick();
    EXPECT_FALSE(health->getHsmbXp1Temperature(v));
}

TEST_F(ZarnHealthStatusTest, FailedReadingsKeepTheirLastValueAndReadInvalid)
{
    ZarnHealthStatus* health = start(true);
    ASSERT_NE(health, nullptr);
    health->tick();
    // Each source fails in its own way: the monitor refuses the bus, the SoC file is gone. The 3.3
    // V getter then returns false but still hands out the value of the first poll.
    chassis_->faults().set("i2c-2:2E", sim::FaultKind::nack);
    std::remove((root_ + "/sys/class/thermal/thermal_zone0/temp").c_str());
    health->tick();
    float v = 0;
    EXPECT_FALSE(health->getHsmbVoltage3V3(v));
    EXPECT_NEAR(v, 3.3f, 1e-4);
    EXPECT_FALSE(health->getCecuTemperature(v));
    // A stalled fan.
    chassis_->faults().clear("i2c-2:2E");
    // Tachometer 2 belongs to fan 1. The largest count marks it as stalled, and fan 2 on the same
    // chip stays valid.
    hsmb_->setTachometer(2, 0xFFFF);
    health->tick();
    EXPECT_FALSE(health->getHsmbFanSpeed1(v));
    EXPECT_TRUE(health->getHsmbFanSpeed2(v));
}

// What the SoC file holds, poll after poll: the reading is what it always
// computes, and a fault is logged once when it starts (or turns into
// another) and once when it ends, never once a poll.
TEST_F(ZarnHealthStatusTest, AnUnusableSocFileIsLoggedOnceWhenItStartsAndOnceWhenItEnds)
{
    const std::string path = root_ + "/sys/class/thermal/thermal_zone0/temp";
    const std::string source = "SoC temperature /sys/class/thermal/thermal_zone0/temp: ";
    enum Make { text, folder, removed };
    // The rows run in order and each depends on the one before. A new text with the same fault
    // ("xyz" after "abc") logs nothing, while empty content is another fault and does. A negative
    // number wraps as unsigned 32 bits: -5000 becomes 4294962296, or 4294962.296 degrees, and the
    // nearest float is 4294962.5, as floats of this size are 0.5 apart. When the file is removed,
    // the reading turns invalid and keeps the last value, 4294960.5.
    const struct
    {
        Make make;
        const char* content;
        bool valid;
        float degrees;
        const char* logged;  // null: no new line
    } polls[] = {
        {text, "48500\n", true, 48.5f, nullptr},
        {text, "abc\n", true, 0.0f, "holds no number (\"abc\"), read as 0.00 C"},
        {text, "abc\n", true, 0.0f, nullptr},
        {text, "xyz", true, 0.0f, nullptr},
        {text, "", true, 0.0f, "holds nothing, read as 0.00 C"},
        {folder, "", true, 0.0f, "cannot be read (Is a directory), read as 0.00 C"},
        {text, "-5000\n", true, 4294962.5f,
         "holds a negative number (\"-5000\"), read as 4294962.50 C"},
        {text, "-7000\n", true, 4294960.5f, nullptr},
        {removed, "", false, 4294960.5f,
         "cannot be opened (No such file or directory), the temperature reads invalid"},
        {removed, "", false, 4294960.5f, nullptr},
        {text, "45000\n", true, 45.0f, "read again, 45.00 C"},
        {text, "46000\n", true, 46.0f, nullptr},
    };
    ZarnHealthStatus* health = start(true);
    ASSERT_NE(health, nullptr);
    size_t seen = 0;
    for (const auto& poll : polls) {
        SCOPED_TRACE(std::string(poll.make == folder ? "(folder)" : "") +
                     (poll.make == removed ? "(removed)" : poll.content));
        // Clears whatever the last row left; a folder in the way would keep the file from being
        // written. A removed row needs no more than this.
        std::filesystem::remove_all(path);
        if (poll.make == folder) {
            std::filesystem::create_directories(path);
        } else if (poll.make == text) {
            std::ofstream(path) << poll.content;
        }
        health->tick();
        float v = 0;
        EXPECT_EQ(health->getCecuTemperature(v), poll.valid);
        // The value is compared for invalid rows too, as the getter fills it either way.
        EXPECT_FLOAT_EQ(v, poll.degrees);
        const Lines lines = healthLines(source, seen);
        EXPECT_EQ(lines, poll.logged != nullptr ? Lines{poll.logged} : Lines{});
        seen += lines.size();
    }
    // A fault is a Warning, its end a Notice, both of the hardware.
    const std::vector<RecordingLog::Entry> entries = healthLog_.entries();
    const auto first = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) {
        return entry.text.rfind(source, 0) == 0;
    });
    ASSERT_NE(first, entries.end());
    EXPECT_EQ(first->level, Log::Warning);
    EXPECT_EQ(first->tag, "HW");
    EXPECT_EQ(entries.back().level, Log::Notice);
}

TEST_F(ZarnHealthStatusTest, FanOutputsGoToTheirChipsOutputs)
{
    ZarnHealthStatus* health = start(true);
    ASSERT_NE(health, nullptr);
    EXPECT_TRUE(health->setHsmbFan1PWM(10));
    EXPECT_TRUE(health->setHsmbFan2PWM(20));
    EXPECT_TRUE(health->setHsmbFan3PWM(30));
    EXPECT_TRUE(health->setPsu1FanPWM(40));
    EXPECT_TRUE(health->setPsu2FanPWM(50));
    // Fan numbers and outputs differ: fan 1 is output 2 (register 32), fan 2 output 0, fan 3
    // output 1. The distinct duties make a swap visible.
    EXPECT_EQ(reg(hsmb_, 0x32), 10);
    EXPECT_EQ(reg(hsmb_, 0x30), 20);
    EXPECT_EQ(reg(hsmb_, 0x31), 30);
    EXPECT_EQ(reg(tray1_, 0x30), 40);
    EXPECT_EQ(reg(tray2_, 0x30), 50);

    // Two nacks use up the writes for fans 1 and 2. The call reports failure yet goes on to fan 3
    // at register 31, and with the fault spent the next call succeeds.
    chassis_->faults().set("i2c-2:2E", sim::FaultKind::nack, 2);
    EXPECT_FALSE(health->setHsmbFansPWM(99));
    EXPECT_EQ(reg(hsmb_, 0x31), 99);  // the third still got it
    EXPECT_TRUE(health->setHsmbFansPWM(98));
}

// The drawer states from the tray's VID bits (DC-OK 1, DC-OK 2, power-good
// 1, power-good 2), the drawer's presence and its part number.
TEST_F(ZarnHealthStatusTest, DrawerStatesFollowPresencePartNumberAndSignals)
{
    ZarnHealthStatus* health = start(true);
    ASSERT_NE(health, nullptr);
    // Bits 0 to 3 are the four signals in the order above. Part 73402208 has the 48 V output and
    // needs all four: 0F is operational, 07 fails and 00 is no power. Part 73402207 is judged by
    // bits 0 and 2 alone: 05 is operational, 01 fails, and 02 counts as no power. Part 12345678
    // fails even with 0F. A drawer whose EEPROM does not answer is notPresent when no signal is
    // set; with 01 it is a failure.
    const struct
    {
        uint64_t partNumber;
        bool present;
        uint8_t vid;
        uint8_t state;
        bool has48V;
    } cases[] = {
        {73402208, true, 0x0F, ZarnHealthStatus::operational, true},
        {73402208, true, 0x01, ZarnHealthStatus::fail, true},
        {73402208, true, 0x07, ZarnHealthStatus::fail, true},
        {73402208, true, 0x00, ZarnHealthStatus::noPower, true},
        {73402208, false, 0x01, ZarnHealthStatus::fail, false},
        {73402208, false, 0x00, ZarnHealthStatus::notPresent, false},
        {73402207, true, 0x02, ZarnHealthStatus::noPower, false},
        {73402207, true, 0x05, ZarnHealthStatus::operational, false},
        {73402207, true, 0x01, ZarnHealthStatus::fail, false},
        {12345678, true, 0x0F, ZarnHealthStatus::fail, false},
    };
    for (const auto& c : cases) {
        setPartNumber(c.partNumber);
        if (c.present) {
            chassis_->faults().clear("i2c-2:52");
        } else {
            chassis_->faults().set("i2c-2:52", sim::FaultKind::missing);
        }
        health->getPowerDrawer1().tick();
        tray1_->poke(0x43, c.vid);
        health->tick();
        EXPECT_EQ(health->getPsu1State(), c.state)
            << c.partNumber << " present " << c.present << " VID " << unsigned(c.vid);
        EXPECT_EQ(health->getPsu1Has48VOutput(), c.has48V) << c.partNumber;
    }
}

// The last good signals say nothing about the drawer now.
TEST_F(ZarnHealthStatusTest, AFailedVidReadingIsAFailedDrawer)
{
    ZarnHealthStatus* health = start(true);
    ASSERT_NE(health, nullptr);
    health->getPowerDrawer1().tick();
    health->tick();
    ASSERT_EQ(health->getPsu1State(), ZarnHealthStatus::operational);
    // Only the tray monitor stops answering; the EEPROM at 0x52 is untouched, so the drawer is
    // still present and the state must change to fail because of the lost signals.
    chassis_->faults().set("i2c-2:2C", sim::FaultKind::nack);
    health->tick();
    EXPECT_EQ(health->getPsu1State(), ZarnHealthStatus::fail);
    bool signal = false;
    EXPECT_FALSE(health->getPsu1DcOk1(signal));
    EXPECT_TRUE(signal);  // the reader's last bits
}

TEST_F(ZarnHealthStatusTest, ASupervisedSecondDrawerIsReadLikeTheFirst)
{
    tray2_->poke(0x43, 0x0F);
    tray2_->poke(0x23, 96);
    ZarnHealthStatus* health = start(false);
    ASSERT_NE(health, nullptr);
    EXPECT_TRUE(health->isPsu2Enabled());
    EXPECT_EQ(reg(tray2_, 0x5D) & 0xE0, 0);
    health->getPowerDrawer2().tick();
    health->tick();
    float v = 0;
    EXPECT_TRUE(health->getPsu2Temperature(v));
    EXPECT_NEAR(v, 35.74f, 0.005);
    EXPECT_EQ(health->getPsu2State(), ZarnHealthStatus::operational);
}

// A drawer's view on a node of its own, as the set-ups hang it under
// /SYS/POWERCOMBINER.
class PowerDrawerViewTest : public ZarnHealthStatusTest
{
protected:
    // The view is made before drawer 1 is first polled, so a test starts with an unseated drawer
    // and empty texts until it calls poll().
    void SetUp() override
    {
        ZarnHealthStatusTest::SetUp();
        health_ = start(true);
        ASSERT_NE(health_, nullptr);
        view_ = std::make_unique<PowerDrawerView>(health_->getPowerDrawer1(), node_);
    }
    void TearDown() override
    {
        // The view follows the poller's drawer, so it has to go before the base class destroys the
        // poller.
        view_.reset();
        ZarnHealthStatusTest::TearDown();
    }
    // Seated is a property of the drawer's node itself; the others belong to its child UID, which
    // the view removes when it goes. A missing property fails the test and gives an empty text.
    std::string value(const char* name)
    {
        Property* property = std::string(name) == "Seated"
                                 ? node_->getProperty(name)
                                 : node_->getChildNode("UID")->getProperty(name);
        char text[128] = {};
        EXPECT_NE(property, nullptr) << name;
        if (property != nullptr) {
            EXPECT_EQ(property->writeValueToString(text, sizeof(text)), BX3_OK);
        }
        return text;
    }
    Lines uidTexts()
    {
        Lines texts;
        for (const char* name : {"UidVersion", "ProductName", "ManufacturerName", "PartNumber",
                                 "SerialNumber", "HwVersion"}) {
            texts.push_back(value(name));
        }
        return texts;
    }
    void poll() { health_->getPowerDrawer1().tick(); }
    // pull() and seat() only change whether the EEPROM answers; the view learns of it at the next
    // poll().
    void pull() { chassis_->faults().set("i2c-2:52", sim::FaultKind::missing); }
    void seat() { chassis_->faults().clear("i2c-2:52"); }

    ZarnHealthStatus* health_ = nullptr;
    std::shared_ptr<Bx3Node> node_ = std::make_shared<Bx3Node>("POWERDRAWER1");
    std::unique_ptr<PowerDrawerView> view_;
    const Lines identity_{"2.0", "ZARN-PDX-B", "Brennix", "73402208", "PDX1000001", "V12_AAAA"};
    const Lines invalid_ = Lines(6, "Invalid UID content!");
};

TEST_F(PowerDrawerViewTest, ASeatedDrawerShowsItsIdentityAndItsMirrors)
{
    EXPECT_EQ(value("Seated"), "false");
    EXPECT_EQ(uidTexts(), Lines(6, ""));
    poll();
    EXPECT_EQ(value("Seated"), "true");
    EXPECT_EQ(uidTexts(), identity_);
    char text[64] = {};
    ASSERT_NE(node_->getProperty("ProductName"), nullptr);
    EXPECT_EQ(node_->getProperty("ProductName")->writeValueToString(text, sizeof(text)), BX3_OK);
    EXPECT_STREQ(text, "ZARN-PDX-B");
    for (const char* mirrored : PowerDrawerView::kMirrored) {
        EXPECT_NE(node_->getProperty(mirrored), nullptr) << mirrored;
    }
    EXPECT_EQ(node_->getProperty("UidVersion"), nullptr);
}

TEST_F(PowerDrawerViewTest, PulledBrokenAndMendedDrawersAreJudgedAfresh)
{
    poll();
    ASSERT_EQ(uidTexts(), identity_);
    pull();
    poll();
    EXPECT_EQ(value("Seated"), "false");
    EXPECT_EQ(uidTexts(), Lines(6, ""));

    // Offset 3 holds the structure version, where 0x20 means 2.0 and 0x21 gives 2.1; offset 0
    // holds the first byte of the magic, 'U'. Restoring the good byte must bring back the
    // identity.
    const struct
    {
        uint32_t offset;
        uint8_t broken;
        uint8_t good;
    } damages[] = {{3, 0x21, 0x20}, {0, 0x00, 'U'}};
    for (const auto& damage : damages) {
        // The byte is changed while the drawer is out, since the record is judged again when the
        // drawer is seated. Each round ends pulled, so the next one starts from the same state.
        drawer1Eeprom_->poke(damage.offset, damage.broken);
        seat();
        poll();
        EXPECT_EQ(value("Seated"), "true") << damage.offset;
        EXPECT_EQ(uidTexts(), invalid_) << damage.offset;
        pull();
        poll();
        drawer1Eeprom_->poke(damage.offset, damage.good);
        seat();
        poll();
        EXPECT_EQ(uidTexts(), identity_) << damage.offset;
        pull();
        poll();
    }
}

// Each reason for "Invalid UID content!" is logged with the drawer's name
// when the drawer is seated with it, and its end when the drawer is pulled
// or its record is valid again; a drawer that stays as it is logs nothing
// more.
TEST_F(PowerDrawerViewTest, WhyARecordIsInvalidIsLoggedOnceNamingTheDrawer)
{
    const std::string drawer = "Power drawer 1 (EEPROM 0xA4 on /dev/i2c-2): ";
    const std::string shown = ", shown as \"Invalid UID content!\"";
    size_t mark = 0;
    // mark is captured by reference, so raising it moves the window for later calls.
    const auto lines = [&] { return healthLines(drawer, mark); };
    poll();
    ASSERT_EQ(uidTexts(), identity_);
    const struct
    {
        uint32_t offset;
        uint8_t broken;
        uint8_t good;
        std::string logged;
    } damages[] = {
        {3, 0x21, 0x20, "identity record of structure version 2.1, not 2.0" + shown},
        {0, 0x00, 'U', "identity record is not valid (no UID magic)" + shown},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.logged);
        // In the first round a sound drawer is pulled, which logs nothing; "pulled out" appears
        // only as the end of a logged fault.
        pull();
        poll();
        drawer1Eeprom_->poke(damage.offset, damage.broken);
        seat();
        poll();
        poll();
        ASSERT_EQ(uidTexts(), invalid_);
        EXPECT_EQ(lines(), (Lines{damage.logged}));
        pull();
        poll();
        EXPECT_EQ(lines(), (Lines{damage.logged, "pulled out"}));
        drawer1Eeprom_->poke(damage.offset, damage.good);
        seat();
        poll();
        EXPECT_EQ(lines().size(), 2u);  // a sound drawer says nothing
        mark += 2;
    }

    // The drawer answers its presence poll but not the reading of its
    // record: told once, however often it is judged, until it reads again.
    chassis_->faults().set("i2c-2:52", sim::FaultKind::nack);
    // The view is told directly, without a presence poll, so it reads the record while the EEPROM
    // refuses. The second call finds the same reason and logs nothing.
    view_->onSteatedChanged(PowerDrawer::drawer1, PowerDrawer::present);
    view_->onSteatedChanged(PowerDrawer::drawer1, PowerDrawer::present);
    EXPECT_EQ(uidTexts(), invalid_);
    chassis_->faults().clear("i2c-2:52");
    view_->onSteatedChanged(PowerDrawer::drawer1, PowerDrawer::present);
    EXPECT_EQ(uidTexts(), identity_);
    EXPECT_EQ(lines(),
              (Lines{"identity record cannot be read" + shown, "identity record valid again"}));
}

TEST_F(PowerDrawerViewTest, TheOtherDrawersEventsChangeNothing)
{
    view_->onSteatedChanged(PowerDrawer::drawer2, PowerDrawer::present);
    EXPECT_EQ(value("Seated"), "false");
    EXPECT_EQ(uidTexts(), Lines(6, ""));
}

TEST_F(PowerDrawerViewTest, AViewWithoutANodeFollowsNothingAndTheViewLeavesItsNode)
{
    // A null node is accepted: the poll of drawer 2 still finds it present, and there is nothing
    // to show it on.
    PowerDrawerView detached(health_->getPowerDrawer2(), nullptr);
    health_->getPowerDrawer2().tick();
    EXPECT_EQ(health_->getPowerDrawer2().getState(), PowerDrawer::present);

    // The view takes its properties and the UID child off the node again, though the node itself
    // lives on in node_.
    view_.reset();
    EXPECT_EQ(node_->getProperty("Seated"), nullptr);
    EXPECT_EQ(node_->getChildNode("UID"), nullptr);
    poll();  // nobody listens any more
    EXPECT_EQ(health_->getPowerDrawer1().getState(), PowerDrawer::present);
}

}  // namespace

/*
 * Polls one monitor chip and caches what it answers. readValues() goes through the voltages,
 * tachometers and VID bits in turn, and the getters then serve the cached results without touching
 * the chip. An item's measure switch therefore takes effect at the next readValues().
 */
#include "health/ZarnLm96000Reader.h"

namespace {
constexpr float kRpmPerCount = 10800000.0f;
constexpr unsigned int kVidBits = 5;
}  // namespace

ZarnLm96000Reader::ZarnLm96000Reader(Emc2300& chip) : chip_(chip) {}

float ZarnLm96000Reader::calculateRPM(unsigned short count)
{
    return kRpmPerCount / static_cast<float>(count);
}

void ZarnLm96000Reader::readVoltage(Item& item, Emc2300::Voltage voltage)
{
    // Cleared before anything else, so that both a switched-off item and a failed read end up
    // invalid with the old value still in place.
    item.valid = false;
    if (!item.measure) {
        return;
    }
    float value = 0.0f;
    if (!chip_.getVoltage(voltage, &value).hasError()) {
        item.value = value;
        item.valid = true;
    }
}

void ZarnLm96000Reader::readTachometer(Item& item, Emc2300::TachometerSensor sensor)
{
    item.valid = false;
    if (!item.measure) {
        return;
    }
    unsigned short count = 0;
    // Without the test for kNoTachometerCount a standing fan would show as about 165 RPM (10800000
    // / 65535). A count of 5400 gives 2000 RPM.
    if (!chip_.getTachometerReading(sensor, &count).hasError() && count != kNoTachometerCount) {
        item.value = calculateRPM(count);
        item.valid = true;
    }
}

void ZarnLm96000Reader::readVid()
{
    vidValid_ = false;
    if (!vidMeasure_) {
        return;
    }
    unsigned char bits = 0;
    if (!chip_.getVidReadings(&bits).hasError()) {
        vidBits_ = bits;
        vidValid_ = true;
    }
}

void ZarnLm96000Reader::readValues()
{
    readVoltage(vccp_, Emc2300::vccp);
    readVoltage(vcc_, Emc2300::vcc);
    readVoltage(v2V5_, Emc2300::input2V5);
    readVoltage(v5V_, Emc2300::input5V);
    readVoltage(v12V_, Emc2300::input12V);
    // No switch exists for the temperatures: they are never read.
    for (Item& temperature : temperatures_) {
        temperature.valid = false;
    }
    readTachometer(tachometers_[0], Emc2300::tachometer1);
    readTachometer(tachometers_[1], Emc2300::tachometer2);
    readTachometer(tachometers_[2], Emc2300::tachometer3);
    readTachometer(tachometers_[3], Emc2300::tachometer4);
    readVid();
}

bool ZarnLm96000Reader::getVid(unsigned int bit, bool& value) const
{
    // Bits 0b00101 give true for bits 0 and 2. The value is filled in even when the answer is
    // false, from the last bits read.
    value = bit < kVidBits && (vidBits_ >> bit & 1u) != 0;
    return vidValid_;
}

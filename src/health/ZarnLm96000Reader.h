#pragma once

#include "health/Emc2300.h"

// Reads a chosen set of one monitor's values in one pass and keeps the last
// value and validity of each. An item is read only while its measure switch
// is on; an item not read, or read with an error, is invalid and keeps its
// previous value. The temperature channels have no switch: they are never
// read and stay invalid.
class ZarnLm96000Reader
{
public:
    // The chip is referenced and must outlive the reader.
    explicit ZarnLm96000Reader(Emc2300& chip);

    void setMeasureVoltageVccp(bool on) { vccp_.measure = on; }
    void setMeasureVoltageVcc(bool on) { vcc_.measure = on; }
    void setMeasureVoltage2V5(bool on) { v2V5_.measure = on; }
    void setMeasureVoltage5V(bool on) { v5V_.measure = on; }
    void setMeasureVoltage12V(bool on) { v12V_.measure = on; }
    void setMeasureTachometer1(bool on) { tachometers_[0].measure = on; }
    void setMeasureTachometer2(bool on) { tachometers_[1].measure = on; }
    void setMeasureTachometer3(bool on) { tachometers_[2].measure = on; }
    void setMeasureTachometer4(bool on) { tachometers_[3].measure = on; }
    void setMeasureVid(bool on) { vidMeasure_ = on; }

    void readValues();

    // Each copies the last value and answers its validity.
    bool getVoltageVccp(float& value) const { return vccp_.get(value); }
    bool getVoltageVcc(float& value) const { return vcc_.get(value); }
    bool getVoltage2V5(float& value) const { return v2V5_.get(value); }
    bool getVoltage5V(float& value) const { return v5V_.get(value); }
    bool getVoltage12V(float& value) const { return v12V_.get(value); }
    bool getTemperatureRemote1(float& value) const { return temperatures_[1].get(value); }
    bool getTachometer1(float& value) const { return tachometers_[0].get(value); }
    bool getTachometer2(float& value) const { return tachometers_[1].get(value); }
    bool getTachometer3(float& value) const { return tachometers_[2].get(value); }
    bool getTachometer4(float& value) const { return tachometers_[3].get(value); }
    bool getVid0(bool& value) const { return getVid(0, value); }
    bool getVid1(bool& value) const { return getVid(1, value); }
    bool getVid2(bool& value) const { return getVid(2, value); }
    bool getVid3(bool& value) const { return getVid(3, value); }
    bool getVid4(bool& value) const { return getVid(4, value); }

    static float calculateRPM(unsigned short count);

    // A stalled or missing fan reads this count.
    static constexpr unsigned short kNoTachometerCount = 0xFFFF;
    static constexpr unsigned int kTachometerCount = 4;
    static constexpr unsigned int kTemperatureCount = 3;

private:
    struct Item
    {
        float value = 0.0f;
        bool measure = false;
        bool valid = false;
        bool get(float& out) const
        {
            out = value;
            return valid;
        }
    };

    void readVoltage(Item& item, Emc2300::Voltage voltage);
    void readTachometer(Item& item, Emc2300::TachometerSensor sensor);
    void readVid();
    bool getVid(unsigned int bit, bool& value) const;

    Emc2300& chip_;
    Item vccp_;
    Item vcc_;
    Item v2V5_;
    Item v5V_;
    Item v12V_;
    Item temperatures_[kTemperatureCount];
    Item tachometers_[kTachometerCount];
    unsigned char vidBits_ = 0;
    bool vidMeasure_ = false;
    bool vidValid_ = false;
};

#pragma once

#include "health/Measurement.h"

// A named status that its node computes: one level of a table of texts.
// A value beyond the level count wraps around it.
class ZarnStatusMeasurement : public Measurement
{
public:
    static const char* const standardLevels[];
    static const char* const custom1Levels[];
    static const char* const custom2Levels[];
    static constexpr uint8_t kStandardLevelCount = 3;
    static constexpr uint8_t kCustom1LevelCount = 3;
    static constexpr uint8_t kCustom2LevelCount = 4;

    // name: a literal, or null for "Status<group id>"; levels: a table of at
    // least levelCount texts (one of the three above), levelCount at least 1.
    ZarnStatusMeasurement(const char* name, uint8_t levelCount, const char* const* levels);
    ~ZarnStatusMeasurement() override;

    void setValue(uint8_t value);
    void setValue(uint8_t value, bool warning, bool error);
    uint8_t getLevel() const { return level_; }
    unsigned int printMeasurementProperty(char* buffer, unsigned int size) const override;
    void printMeasurementPropertyName(char* buffer, unsigned int size) const override;

private:
    const char* name_;
    uint8_t level_ = 0;
    uint8_t levelCount_;
    const char* const* levels_;
};

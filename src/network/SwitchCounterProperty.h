#pragma once

#include "objecttree/PropertyInteger.h"
#include "runtime/ErrorCode.h"

#include <cstdint>
#include <functional>

// A read-only traffic counter of a switch port: one statistics counter or the
// sum of several (modulo 2^32, shown as the signed integer text). Nothing is
// cached: every read reads each counter from the switch, in table order, and
// the first failed read answers 10. The stored value only serves refresh(),
// which announces a counter when it differs from what was stored last.
class SwitchCounterProperty : public PropertyInteger
{
public:
    static constexpr unsigned kMaxCounters = 6;

    // What the port nodes list: the name, the manual and the counters summed.
    struct Row
    {
        const char* name;
        const char* manual;
        uint8_t counterCount;
        uint8_t counters[kMaxCounters];
    };

    // One counter of the port; the switch's word.
    using Reader = std::function<ErrorCode(unsigned counter, uint32_t* value)>;

    // The row must outlive the property (a table entry).
    SwitchCounterProperty(const Row* row, Reader reader);

    [[nodiscard]] Bx3ErrorCodes_t getValue(int* value) override;
    using PropertyInteger::getValue;
    // Reads the counter anew and stores it; a failed read keeps the value
    // stored before.
    void refresh();

private:
    bool readSum(uint32_t* sum);

    const Row* row_;
    Reader reader_;
};

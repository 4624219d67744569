/*
 * Adds up a row's switch counters on demand. getValue() hands out a fresh sum without storing it,
 * while refresh() passes one to the base class's setValue().
 */
#include "network/SwitchCounterProperty.h"

#include <utility>

SwitchCounterProperty::SwitchCounterProperty(const Row* row, Reader reader)
    : PropertyInteger(row->name, 0), row_(row), reader_(std::move(reader))
{
    setReadOnly(true);
    setManual(row->manual);
}

Bx3ErrorCodes_t SwitchCounterProperty::getValue(int* value)
{
    if (value == nullptr) {
        return BX3_INTERNAL_ERROR;
    }
    uint32_t sum = 0;
    if (!readSum(&sum)) {
        return BX3_INTERNAL_ERROR;
    }
    *value = static_cast<int>(sum);
    return BX3_OK;
}

void SwitchCounterProperty::refresh()
{
    uint32_t sum = 0;
    if (readSum(&sum)) {
        (void)PropertyInteger::setValue(static_cast<int>(sum));  // the base takes any value
    }
}

// The sum is built in a local and handed over only after the last counter was read, so a failure
// halfway leaves *sum untouched.
bool SwitchCounterProperty::readSum(uint32_t* sum)
{
    uint32_t total = 0;
    for (unsigned i = 0; i < row_->counterCount; ++i) {
        uint32_t counter = 0;
        if (reader_(row_->counters[i], &counter).hasError()) {
            return false;
        }
        // For example, 0xFFFFFFFF plus 2 gives 1.
        total += counter;  // unsigned: wraps modulo 2^32
    }
    *sum = total;
    return true;
}

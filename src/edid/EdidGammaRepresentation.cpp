/*
 * Converts between the stored byte and the gamma value, with 120 read as 2.2.
 */
#include "edid/EdidGammaRepresentation.h"

namespace {

constexpr float kLowest = 1.0f;
// Gives 254, one below kNotGiven.
constexpr float kHighest = 3.54f;

}  // namespace

float EdidGammaRepresentation::get() const
{
    return static_cast<float>(*data_ + 100) / 100.0f;
}

// Computed in single precision on purpose: 2.2 must store 120.
bool EdidGammaRepresentation::set(float gamma)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(gamma >= kLowest && gamma <= kHighest)) {
        return false;
    }
    *data_ = static_cast<unsigned char>(gamma * 100.0f - 100.0f);
    return true;
}

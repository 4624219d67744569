/*
 * Fills a range limits descriptor in one of two ways. The timing variant divides the pixel clock
 * by the frame and line totals and allows one step either side; the universal variant sets fixed
 * wide rates and takes only its CVT preferences from the timing. Both initialise the descriptor
 * before setting any field.
 */
#include "edid/RangeLimitsGenerator.h"

#include <cmath>
#include <cstdint>

namespace {

using Cvt = EdidCvtSupportDefinition;
using Timing = FactoryDetailedTimings::DetailedTiming_t;

constexpr std::uint16_t kUniversalMinHz = 15;
constexpr std::uint16_t kUniversalMaxHz = 120;
constexpr std::uint16_t kUniversalMinKhz = 15;
constexpr std::uint16_t kUniversalMaxKhz = 255;
constexpr std::uint32_t kHzPerRangeClockUnit = 10000;
constexpr std::uint32_t kClockUnitsPerMhz = 100;

std::uint32_t totalPixels(const Timing& t)
{
    // Active plus blanking in each direction: 2200 by 1125 gives 2475000. The casts keep the
    // product in unsigned 32-bit arithmetic.
    return (static_cast<std::uint32_t>(t.hActive) + t.hBlank) *
           (static_cast<std::uint32_t>(t.vActive) + t.vBlank);
}

// The nearest whole rate; an exact half rounds down.
std::uint32_t roundedRefreshHz(const Timing& t)
{
    const std::uint32_t total = totalPixels(t);
    if (total == 0) {
        return 0;
    }
    const std::uint64_t hz = static_cast<std::uint64_t>(t.pixelClock) * kHzPerRangeClockUnit;
    const std::uint64_t whole = hz / total;
    // Compares twice the remainder with the divisor to round without fractions: clock 14835 over
    // 2475000 pixels gives 59, remainder 2325000, and 4650000 exceeds the total, so the result is
    // 60.
    return static_cast<std::uint32_t>(2 * (hz % total) > total ? whole + 1 : whole);
}

// The listed ratios lie at least 0.06 apart and the tolerance is 0.01, so at most one matches and
// their order does not matter. 1366x768 (1.779) counts as 16:9; 720x480 (1.5) matches none and
// falls back to 16:9 too.
Cvt::AspectRatio_t preferredAspect(const Timing& t)
{
    if (t.vActive == 0) {
        return Cvt::ratio16to9;
    }
    const double ratio = static_cast<double>(t.hActive) / t.vActive;
    const struct
    {
        double value;
        Cvt::AspectRatio_t code;
    } kRatios[] = {{4.0 / 3.0, Cvt::ratio4to3},
                   {1.25, Cvt::ratio5to4},
                   {5.0 / 3.0, Cvt::ratio15to9},
                   {16.0 / 9.0, Cvt::ratio16to9},
                   {1.6, Cvt::ratio16to10}};
    for (const auto& candidate : kRatios) {
        if (std::abs(ratio - candidate.value) <= 0.01) {
            return candidate.code;
        }
    }
    return Cvt::ratio16to9;
}

// The pixel clock limit and the CVT clock correction (quarter MHz) of a
// clock class.
struct ClockLimit
{
    std::uint16_t mhz;
    unsigned char correction;
};

// The correction is what CVT takes off the limit again, in quarter MHz: 170 less 20 quarters is
// 165, 300 less 12 is 297, and 600 less 24 is 594. The two numbers of a pair therefore have to
// change together.
ClockLimit clockLimitOf(unsigned short clockClassMhz)
{
    if (clockClassMhz < 170) {
        return {170, 20};
    }
    if (clockClassMhz > 300) {
        return {600, 24};
    }
    return {300, 12};
}

// Saturates instead of cutting off high bits, which would turn 65537 into a plausible 1.
std::uint16_t narrow(std::uint32_t value)
{
    return value > 0xFFFFu ? 0xFFFFu : static_cast<std::uint16_t>(value);
}

}  // namespace

bool RangeLimitsGenerator::generateRangeLimits(EdidDisplayRangeLimitsAndTimingDescriptor* limits,
                                               FactoryDetailedTimings::Timing_t timing) const
{
    return generateRangeLimits(limits, *FactoryDetailedTimings::getTimingInfo(timing));
}

bool RangeLimitsGenerator::generateRangeLimits(
    EdidDisplayRangeLimitsAndTimingDescriptor* limits,
    const FactoryDetailedTimings::DetailedTiming_t& record) const
{
    const Timing& t = record;
    const std::uint32_t total = totalPixels(t);
    const std::uint32_t lineLength = static_cast<std::uint32_t>(t.hActive) + t.hBlank;
    if (limits == nullptr || t.pixelClock == 0 || total == 0) {
        return false;
    }
    // Fits 32 bits: the largest clock, 65535, gives 655350000.
    const std::uint32_t hz = static_cast<std::uint32_t>(t.pixelClock) * kHzPerRangeClockUnit;
    // Both divisions round down, and the step of one on each side covers the lost fraction. 148.5
    // MHz over 2200x1125 gives 60 Hz, so 59 to 61, and 67 kHz (from 67.5), so 66 to 68.
    const std::uint32_t refresh = hz / total;
    const std::uint32_t lineKhz = hz / (lineLength * 1000u);
    limits->initialize();
    bool ok = limits->setVerticalRates(narrow(refresh - 1), narrow(refresh + 1));
    // The setter stands before "&& ok" so that it runs even after an earlier one failed.
    ok = limits->setHorizontalRates(narrow(lineKhz - 1), narrow(lineKhz + 1)) && ok;
    ok = limits->setMaximumPixelClockMhz(narrow(t.pixelClock / kClockUnitsPerMhz)) && ok;
    limits->setExtensionType(EdidDisplayRangeLimitsAndTimingDescriptor::rangeLimitsOnly);
    return ok;
}

bool RangeLimitsGenerator::generateUniversalRangeLimits(
    EdidDisplayRangeLimitsAndTimingDescriptor* limits,
    const FactoryDetailedTimings::DetailedTiming_t* first, unsigned short maxClockMhz) const
{
    if (limits == nullptr) {
        return false;
    }
    // Without a first timing the empty record stands in, and its zero clock makes the preferred
    // refresh rate 0.
    const Timing& t = first != nullptr ? *first : FactoryDetailedTimings::invalid;
    const ClockLimit clock = clockLimitOf(maxClockMhz);
    limits->initialize();
    limits->setVerticalRates(kUniversalMinHz, kUniversalMaxHz);
    limits->setHorizontalRates(kUniversalMinKhz, kUniversalMaxKhz);
    limits->setMaximumPixelClockMhz(clock.mhz);
    limits->setExtensionType(EdidDisplayRangeLimitsAndTimingDescriptor::cvt);
    Cvt cvt = limits->getCvtSupportDefinition();
    cvt.initialize();
    cvt.setMaxPixelClockCorrection(clock.correction);
    // In EDID, 0 here means no limit on the active pixels per line.
    cvt.setMaxActivePixelsPerLine(0);
    // Relies on the ratio codes running without a gap from ratio4to3 up to ratioInvalid.
    for (unsigned r = Cvt::ratio4to3; r < Cvt::ratioInvalid; ++r) {
        cvt.setAspectRatioSupport(static_cast<Cvt::AspectRatio_t>(r), true);
    }
    cvt.setPreferredAspectRatio(preferredAspect(t));
    cvt.setStandardBlankingSupport(true);
    cvt.setReducedBlankingSupport(true);
    cvt.setHorizontalShrinkSupport(true);
    cvt.setHorizontalStrechSupport(true);
    cvt.setVerticalShrinkSupport(true);
    cvt.setVerticalStrechSupport(true);
    cvt.setPreferredRefreshRate(static_cast<unsigned char>(roundedRefreshHz(t) & 0xFFu));
    return true;
}

#include "boards/ZarnVersion.h"

#include <cstddef>
#include <regex>

namespace {

constexpr unsigned int kMajorShift = 24;
constexpr unsigned int kMinorShift = 16;
constexpr unsigned int kHotfixShift = 8;
constexpr unsigned int kBuildShift = 0;
constexpr uint8_t kNightlyHotfix = 255;

uint32_t pack(unsigned long major, unsigned long minor, unsigned long hotfix, unsigned long build)
{
    // Each part keeps its low 8 bits.
    return static_cast<uint32_t>((major & 0xFF) << kMajorShift | (minor & 0xFF) << kMinorShift |
                                 (hotfix & 0xFF) << kHotfixShift | (build & 0xFF) << kBuildShift);
}

// The largest number a group may hold; a longer group makes the text no
// version rather than a silently wrapped one.
constexpr unsigned long kMaxGroupValue = 2147483647;

// A decimal number no greater than kMaxGroupValue, false for a longer one.
bool readGroup(const std::string& digits, unsigned long* value)
{
    unsigned long result = 0;
    for (char digit : digits) {
        result = result * 10 + static_cast<unsigned long>(digit - '0');
        if (result > kMaxGroupValue) {
            return false;
        }
    }
    *value = result;
    return true;
}

}  // namespace

ZarnVersion::ZarnVersion(const std::string& text)
{
    // Any one character separates the numbers, as the package files allow.
    static const std::regex pattern("^[vV](\\d+).(\\d+).(\\d+)[bB](\\d+)",
                                    std::regex::ECMAScript | std::regex::icase);
    std::smatch match;
    if (std::regex_match(text, match, pattern)) {
        unsigned long parts[4] = {};
        for (std::size_t i = 0; i < 4; ++i) {
            if (!readGroup(match[i + 1], &parts[i])) {
                return;
            }
        }
        packed_ = pack(parts[0], parts[1], parts[2], parts[3]);
    }
}

ZarnVersion::ZarnVersion(uint8_t major, uint8_t minor, uint8_t hotfix, uint8_t build)
    : packed_(pack(major, minor, hotfix, build))
{}

ZarnVersion& ZarnVersion::operator=(const std::string& text)
{
    *this = ZarnVersion(text);
    return *this;
}

std::string ZarnVersion::getVersionAsFormattedString() const
{
    return "v" + std::to_string(part(kMajorShift)) + "." + std::to_string(part(kMinorShift)) + "." +
           std::to_string(part(kHotfixShift)) + "b" + std::to_string(part(kBuildShift));
}

bool ZarnVersion::isNightly() const
{
    const uint8_t hotfix = part(kHotfixShift);
    const uint8_t build = part(kBuildShift);
    const bool development = part(kMajorShift) == 0 && part(kMinorShift) == 0 &&
                             hotfix == kNightlyHotfix && build == 255;
    return development || (build == 0 && hotfix != kNightlyHotfix);
}

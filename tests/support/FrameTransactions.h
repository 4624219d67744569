#pragma once

// The transaction-log lines the matrix frame's start-up writes, shared by
// the set-up tests and the end-to-end tests that check them.

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace frame {

using Lines = std::vector<std::string>;
// (ioctl request, level) of the frame GPIO device.
using PinWrites = std::vector<std::pair<int, int>>;

// Every control line to its idle level, as the GPIO object is made.
inline const PinWrites kConstruction = {{666, 1}, {667, 0}, {668, 0}, {669, 0}, {670, 0}, {671, 0}};
inline const PinWrites kResetPulse = {{666, 0}, {671, 0}, {666, 1}, {671, 1}};
inline const PinWrites kBoardPower = {{669, 1}};

inline Lines pinWrites(const PinWrites& writes)
{
    Lines lines;
    for (const auto& write : writes) {
        char text[64];
        snprintf(text, sizeof(text), "ioctl /dev/zarngpio %08X = %d", write.first, write.second);
        lines.push_back(text);
    }
    return lines;
}

// The MAX7314 at 0x20 on I2C bus 2: configuration, master intensity, then
// every output port register high.
inline Lines expanderStart()
{
    Lines lines = {"i2c-2 20 W 0F 0C", "i2c-2 20 W 0E 0F"};
    for (int reg = 0x10; reg <= 0x17; ++reg) {
        char text[32];
        snprintf(text, sizeof(text), "i2c-2 20 W %02X FF", reg);
        lines.push_back(text);
    }
    return lines;
}

// The first count lines (all of them when there are fewer): what the set-up
// writes before the boards' own lines follow.
inline Lines prefix(const Lines& lines, size_t count)
{
    return Lines(lines.begin(), lines.begin() + static_cast<long>(std::min(count, lines.size())));
}

inline Lines join(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace frame

/*
 * Hands out lane tables for one direction, either whole or with unwanted ports blanked. Each
 * method copies a constant table into one of four buffers in the object, picked by method and
 * direction, so a repeated call for the same direction overwrites the map it returned before.
 */
#include "routing/Qel24x24CrosspointMap.h"

#include <cstring>

// Port by port: the first lane is programmed with the first colour of each
// chip, the second with the other.
const unsigned char Qel24x24CrosspointMap::inputMap[kLaneCount] = {
    46, 47, 37, 38, 36, 39, 44, 45, 35, 34, 41, 40, 33, 32, 43, 42, 31, 28, 14, 15, 22, 23, 30, 29,
    24, 25, 19, 18, 17, 16, 26, 27, 21, 20, 4,  5,  6,  7,  13, 12, 8,  9,  3,  2,  1,  0,  10, 11};
const unsigned char Qel24x24CrosspointMap::outputMap[kLaneCount] = {
    21, 20, 23, 22, 31, 30, 28, 29, 5,  4,  15, 14, 12, 13, 6,  7,  36, 37, 47, 46, 38, 39, 45, 44,
    11, 10, 1,  0,  17, 16, 8,  9,  43, 42, 32, 34, 33, 35, 41, 40, 25, 24, 26, 27, 18, 19, 3,  2};

unsigned char* Qel24x24CrosspointMap::getMap(bool input, unsigned long long portMask, bool)
{
    const unsigned char* table = input ? inputMap : outputMap;
    unsigned char* map = input ? maskedInput_ : maskedOutput_;
    for (unsigned int i = 0; i < kLaneCount; ++i) {
        // Halving i gives both lanes of a port the same mask bit. An input mask of 0x2 keeps
        // entries 2 and 3, lanes 37 and 38, and sets the other 46 to kNoLane.
        map[i] = ((portMask >> (i / 2)) & 1) != 0 ? table[i] : kNoLane;
    }
    return map;
}

unsigned char* Qel24x24CrosspointMap::getBaseMap(bool input, bool)
{
    unsigned char* map = input ? fullInput_ : fullOutput_;
    std::memcpy(map, input ? inputMap : outputMap, kLaneCount);
    return map;
}

#pragma once

// The lanes of the motherboard's 24 HDMI ports on the two M21148 chips: the
// two lanes of port p (1-24) are entries 2(p-1) and 2(p-1)+1 of each table,
// the same lane numbers on both chips. The maps handed out point into this
// object and live as long as it.
class Qel24x24CrosspointMap
{
public:
    static constexpr unsigned int kPortCount = 24;
    static constexpr unsigned int kLaneCount = 2 * kPortCount;
    // A map entry of a port left out by the port mask.
    static constexpr unsigned char kNoLane = 48;
    static const unsigned char inputMap[kLaneCount];
    static const unsigned char outputMap[kLaneCount];

    // The table of one direction with the ports whose bit (p-1) of portMask
    // is clear set to kNoLane. The last argument is not used.
    unsigned char* getMap(bool input, unsigned long long portMask, bool);
    // The whole table of one direction.
    unsigned char* getBaseMap(bool input, bool);

private:
    unsigned char maskedInput_[kLaneCount] = {};
    unsigned char maskedOutput_[kLaneCount] = {};
    unsigned char fullInput_[kLaneCount] = {};
    unsigned char fullOutput_[kLaneCount] = {};
};

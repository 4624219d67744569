#pragma once

#include <string>
#include <vector>

// The frame a build drives; the simulated chassis is built to match it.
enum class PlatformFrame { matrix, fourSlot };

// Decides, once per program, which hardware it runs on: the build links
// exactly one implementation (ZARN_PLATFORM sim or device). Called by the
// entry point before any thread starts; false when the platform cannot be set up.
bool selectPlatform(PlatformFrame frame);

// The board slots of the frame as the platform must know them (the
// simulated chassis seats emulated boards in them): each slot's name, its
// presence pin and its board's address, and the control network's namespace
// file (null: the program's own). Called once the command line is known,
// before the set-up.
struct PlatformSlot
{
    std::string name;
    std::string address;
    unsigned char pin;
    unsigned int number;
};
void configurePlatform(const std::vector<PlatformSlot>& slots, const char* controlNamespace);

#pragma once

#include <string>
#include <vector>

// Decides, once per program, which hardware it runs on: the build links
// exactly one implementation (ZARN_PLATFORM sim or device). Called by the
// entry point before any thread starts; false when the platform cannot be set up.
bool selectPlatform();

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

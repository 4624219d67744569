/*
 * Finds the reset pin and its semaphore for a board by the board's address. A pair already known
 * to the base class is returned as it is; otherwise a fixed table is searched and a new Bx3Gpio is
 * registered for the matching slot.
 */
#include "update/Bx3ResetPinControlManager.h"

#include "update/Bx3Gpio.h"

#include <memory>

namespace {

// Both texts are string literals, so the path that Bx3Gpio borrows stays valid for the whole run.
struct RemotePin
{
    const char* path;
    const char* address;
};

// Searched in this order: IB1-IB6, OB1-OB6, LS1-LS4.
const RemotePin kRemotePins[] = {
    {"/SYS/IB1/DEBUG.reset", "172.16.16.0"}, {"/SYS/IB2/DEBUG.reset", "172.16.16.1"},
    {"/SYS/IB3/DEBUG.reset", "172.16.16.2"}, {"/SYS/IB4/DEBUG.reset", "172.16.16.3"},
    {"/SYS/IB5/DEBUG.reset", "172.16.16.4"}, {"/SYS/IB6/DEBUG.reset", "172.16.16.5"},
    {"/SYS/OB1/DEBUG.reset", "172.16.8.0"},  {"/SYS/OB2/DEBUG.reset", "172.16.8.1"},
    {"/SYS/OB3/DEBUG.reset", "172.16.8.2"},  {"/SYS/OB4/DEBUG.reset", "172.16.8.3"},
    {"/SYS/OB5/DEBUG.reset", "172.16.8.4"},  {"/SYS/OB6/DEBUG.reset", "172.16.8.5"},
    {"/SYS/LS1/DEBUG.reset", "172.16.24.0"}, {"/SYS/LS2/DEBUG.reset", "172.16.24.1"},
    {"/SYS/LS3/DEBUG.reset", "172.16.24.2"}, {"/SYS/LS4/DEBUG.reset", "172.16.24.3"},
};

}  // namespace

Bx3ResetPinControlManager::PinSemaphorePair Bx3ResetPinControlManager::getResetPinSemaphorePair(
    const IpV4Address& address)
{
    LookUp found = getResetPinSemaphorePairInternal(address);
    if (std::get<0>(found)) {
        return PinSemaphorePair(std::get<1>(found), std::get<2>(found));
    }
    for (const RemotePin& pin : kRemotePins) {
        IpV4Address pinAddress;
        if (pinAddress.parse(pin.address) != 0 || pinAddress != address) {
            continue;
        }
        // The board's own protocol server drives the line.
        LookUp added = addResetPinSemaphorePairInternal(
            address, std::make_unique<Bx3Gpio>(address, pin.path, nullptr));
        return PinSemaphorePair(std::get<1>(added), std::get<2>(added));
    }
    // An address outside the table gives two null pointers, which the caller must test before use.
    return PinSemaphorePair(nullptr, nullptr);
}

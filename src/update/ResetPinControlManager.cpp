/*
 * Finds the reset pin and semaphore of a board by its address. The base class's table is asked
 * first; only on a miss is the slot list searched and a new pin object registered, so later calls
 * for that address get the same pair.
 */
#include "update/ResetPinControlManager.h"

#include "runtime/OsSystem.h"
#include "runtime/hw/GpioBusPin.h"

ResetPinControlManager::ResetPinControlManager(std::shared_ptr<GpioBus> gpioBus,
                                               std::vector<BoardDescriptor> boardDescriptors)
    : gpioBus_(std::move(gpioBus)), boardDescriptors_(std::move(boardDescriptors))
{
    Os::System::verify(gpioBus_ != nullptr,
                       "gpioBus != nullptr && \"Reset Gpio bus must be provided!\"");
}

ResetPinControlManager::PinSemaphorePair ResetPinControlManager::getResetPinSemaphorePair(
    const IpV4Address& address)
{
    LookUp found = getResetPinSemaphorePairInternal(address);
    if (std::get<0>(found)) {
        return PinSemaphorePair(std::get<1>(found), std::get<2>(found));
    }
    for (const BoardDescriptor& slot : boardDescriptors_) {
        IpV4Address slotAddress;
        // A slot with no address, or one that does not parse (non-zero answer), is passed over.
        if (slot.ip == nullptr || slotAddress.parse(slot.ip) != 0 || slotAddress != address) {
            continue;
        }
        // The bool is not needed: if another thread registered the address since the lookup above,
        // its pair comes back and is used.
        LookUp added = addResetPinSemaphorePairInternal(
            address, std::make_unique<GpioBusPin>(gpioBus_.get(), slot.pin));
        return PinSemaphorePair(std::get<1>(added), std::get<2>(added));
    }
    return PinSemaphorePair(nullptr, nullptr);
}

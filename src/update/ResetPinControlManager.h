#pragma once

#include "boards/BoardDescriptor.h"
#include "runtime/hw/GpioBus.h"
#include "update/ResetPinControlManagerBase.h"

#include <memory>
#include <vector>

// The reset lines of the frame's slots on the expander bus: a board's pin
// is the expander pin of the first slot with its address.
class ResetPinControlManager : public ResetPinControlManagerBase
{
public:
    // A null bus is a programming error.
    ResetPinControlManager(std::shared_ptr<GpioBus> gpioBus,
                           std::vector<BoardDescriptor> boardDescriptors);

    PinSemaphorePair getResetPinSemaphorePair(const IpV4Address& address) override;

private:
    std::shared_ptr<GpioBus> gpioBus_;
    std::vector<BoardDescriptor> boardDescriptors_;
};

#pragma once

#include "fwp2/CommandBase.h"

#include <string>

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Starts erasing one firmware file (GetEraseStatus follows it).
class EraseFirmware : public CommandBase
{
public:
    explicit EraseFirmware(const std::string& fileName);
    ~EraseFirmware() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol

#pragma once

#include "fwp2/CommandBase.h"

#include <string>

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Asks for the version record of one firmware file.
class GetFirmwareVersion : public CommandBase
{
public:
    explicit GetFirmwareVersion(const std::string& fileName);
    ~GetFirmwareVersion() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol

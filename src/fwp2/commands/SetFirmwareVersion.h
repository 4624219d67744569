#pragma once

#include "fwp2/CommandBase.h"
#include "identity/PbFirmwareVersion.h"

#include <string>

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Writes the version record of one firmware file.
class SetFirmwareVersion : public CommandBase
{
public:
    SetFirmwareVersion(const std::string& fileName, const PbUid2::PbFirmwareVersion& version);
    ~SetFirmwareVersion() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol

#pragma once

#include "fwp2/CommandBase.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Asks for every firmware file of the board.
class GetFirmwareList : public CommandBase
{
public:
    GetFirmwareList();
    ~GetFirmwareList() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol

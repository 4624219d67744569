#pragma once

#include "fwp2/CommandBase.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Asks for the board's last error.
class GetLastError : public CommandBase
{
public:
    GetLastError();
    ~GetLastError() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol

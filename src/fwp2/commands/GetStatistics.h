#pragma once

#include "fwp2/CommandBase.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Asks for the board's updater statistics.
class GetStatistics : public CommandBase
{
public:
    GetStatistics();
    ~GetStatistics() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol

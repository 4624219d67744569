#pragma once

#include "fwp2/CommandBase.h"
#include "fwp2/PbModeType.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Puts the board into a mode; an unlisted mode stops the process (check a
// number from outside with Mode_IsValid first).
class SetMode : public CommandBase
{
public:
    explicit SetMode(PbModeType mode);
    ~SetMode() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol

#pragma once

#include "fwp2/CommandBase.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Restarts the board; an unlisted type stops the process.
class Reset : public CommandBase
{
public:
    explicit Reset(Brennix::Fwp2Protocol::ResetType type);
    ~Reset() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol

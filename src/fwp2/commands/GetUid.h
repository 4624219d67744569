#pragma once

#include "fwp2/CommandBase.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Asks for identity record number index (every caller asks for 0).
class GetUid : public CommandBase
{
public:
    explicit GetUid(unsigned index);
    ~GetUid() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol

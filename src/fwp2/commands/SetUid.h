#pragma once

#include "fwp2/CommandBase.h"
#include "identity/PbUid2.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Stores an identity record; an incomplete one goes out with the fields it has.
class SetUid : public CommandBase
{
public:
    SetUid(const PbUid2::PbUid2& uid, unsigned index);
    ~SetUid() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol

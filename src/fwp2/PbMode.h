#pragma once

#include "Fwp2ProtocolResponses.pb.h"
#include "fwp2/PbModeType.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Response {

// The mode member of a reply. A view into the reply; it must not outlive it.
class PbMode
{
public:
    explicit PbMode(Brennix::Fwp2Protocol::Res_Mode* mode) : mode_(mode) {}
    virtual ~PbMode() = default;

    PbModeType getMode() const { return mode_->mode(); }
    // A listed mode only: another stops the process.
    void setMode(PbModeType mode);

private:
    Brennix::Fwp2Protocol::Res_Mode* mode_;
};

}  // namespace Response
}  // namespace Linux
}  // namespace PbFwp2Protocol

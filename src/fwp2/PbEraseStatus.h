#pragma once

#include "Fwp2ProtocolResponses.pb.h"

#include <string>

namespace PbFwp2Protocol {
namespace Linux {
namespace Response {

// The erase-status member of a reply; absent fields read 0 and "". A view
// into the reply; it must not outlive it.
class PbEraseStatus
{
public:
    explicit PbEraseStatus(Brennix::Fwp2Protocol::Res_EraseStatus* status) : status_(status) {}
    virtual ~PbEraseStatus() = default;

    Brennix::Fwp2Protocol::EraseStatus getEraseStatus() const { return status_->status(); }
    unsigned getTotalBlockCount() const { return status_->totalblockcount(); }
    unsigned getErasedBlockCount() const { return status_->erasedblockcount(); }
    std::string getFirmwareFileName() const { return status_->firmwarefilename(); }

private:
    Brennix::Fwp2Protocol::Res_EraseStatus* status_;
};

}  // namespace Response
}  // namespace Linux
}  // namespace PbFwp2Protocol

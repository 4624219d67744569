#pragma once

#include "Fwp2ProtocolResponses.pb.h"
#include "identity/PbFirmwareVersion.h"

#include <memory>
#include <string>

namespace PbFwp2Protocol {
namespace Linux {
namespace Response {

// One file of a firmware-list reply: its name and its version record. A
// view into the reply (it must not outlive it), or, made empty, the owner
// of an empty item of its own.
class PbFirmwareItem
{
public:
    PbFirmwareItem();
    explicit PbFirmwareItem(Brennix::Fwp2Protocol::Res_FirmwareList_FirmwareItem* item);
    // A view copies the pointer; an owner copies its item.
    PbFirmwareItem(const PbFirmwareItem& other);
    PbFirmwareItem& operator=(const PbFirmwareItem& other) = delete;
    virtual ~PbFirmwareItem();

    std::string getFileName() const;
    // Wraps the item's record, which exists from then on.
    PbUid2::PbFirmwareVersion getFirmwareVersion() const;

private:
    std::unique_ptr<Brennix::Fwp2Protocol::Res_FirmwareList_FirmwareItem> owned_;
    Brennix::Fwp2Protocol::Res_FirmwareList_FirmwareItem* item_;
};

}  // namespace Response
}  // namespace Linux
}  // namespace PbFwp2Protocol

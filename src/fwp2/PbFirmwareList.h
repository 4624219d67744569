#pragma once

#include "Fwp2ProtocolResponses.pb.h"
#include "fwp2/PbFirmwareItem.h"

#include <memory>

namespace PbFwp2Protocol {
namespace Linux {
namespace Response {

// The firmware-list member of a reply. A view into the reply (it must not
// outlive it), or, made empty, the owner of an empty list of its own.
class PbFirmwareList
{
public:
    PbFirmwareList();
    explicit PbFirmwareList(Brennix::Fwp2Protocol::Res_FirmwareList* list);
    // A view copies the pointer; an owner copies its list.
    PbFirmwareList(const PbFirmwareList& other);
    PbFirmwareList& operator=(const PbFirmwareList& other) = delete;
    virtual ~PbFirmwareList();

    unsigned getFirmwareItemCount() const;
    // The item at the index. An index at or past the count gives an empty
    // item of its own: callers test the count, and the list never grows.
    PbFirmwareItem getFirmwareItem(unsigned char index);

private:
    std::unique_ptr<Brennix::Fwp2Protocol::Res_FirmwareList> owned_;
    Brennix::Fwp2Protocol::Res_FirmwareList* list_;
};

}  // namespace Response
}  // namespace Linux
}  // namespace PbFwp2Protocol

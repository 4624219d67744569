/*
 * Wraps a firmware list that belongs either to a reply or to the wrapper itself, and hands out its
 * items after a check of the index.
 */
#include "fwp2/PbFirmwareList.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Response {

using Brennix::Fwp2Protocol::Res_FirmwareList;

PbFirmwareList::PbFirmwareList() : owned_(std::make_unique<Res_FirmwareList>()), list_(owned_.get())
{}

PbFirmwareList::PbFirmwareList(Res_FirmwareList* list) : list_(list) {}

// list_ is declared after owned_, so it is set from this object's own new copy. A view has a null
// owned_ and takes the other's pointer.
PbFirmwareList::PbFirmwareList(const PbFirmwareList& other)
    : owned_(other.owned_ ? std::make_unique<Res_FirmwareList>(*other.owned_) : nullptr),
      list_(owned_ ? owned_.get() : other.list_)
{}

PbFirmwareList::~PbFirmwareList() = default;

unsigned PbFirmwareList::getFirmwareItemCount() const
{
    return static_cast<unsigned>(list_->firmwareitem_size());
}

PbFirmwareItem PbFirmwareList::getFirmwareItem(unsigned char index)
{
    // The runtime's own index check stops the process.
    if (index >= getFirmwareItemCount()) {
        return PbFirmwareItem();
    }
    return PbFirmwareItem(list_->mutable_firmwareitem(index));
}

}  // namespace Response
}  // namespace Linux
}  // namespace PbFwp2Protocol

/*
 * Gives access to one firmware-list item through item_, whether the item lies in a reply or in the
 * object itself; owned_ is null for a view.
 */
#include "fwp2/PbFirmwareItem.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Response {

using Brennix::Fwp2Protocol::Res_FirmwareList_FirmwareItem;

PbFirmwareItem::PbFirmwareItem()
    : owned_(std::make_unique<Res_FirmwareList_FirmwareItem>()), item_(owned_.get())
{}

PbFirmwareItem::PbFirmwareItem(Res_FirmwareList_FirmwareItem* item) : item_(item) {}

// A copied owner must point item_ at its own new item, since the source's item goes with the
// source. This needs owned_ to be initialised first.
PbFirmwareItem::PbFirmwareItem(const PbFirmwareItem& other)
    : owned_(other.owned_ ? std::make_unique<Res_FirmwareList_FirmwareItem>(*other.owned_)
                          : nullptr),
      item_(owned_ ? owned_.get() : other.item_)
{}

PbFirmwareItem::~PbFirmwareItem() = default;

std::string PbFirmwareItem::getFileName() const
{
    return item_->firmwarefilename();
}

PbUid2::PbFirmwareVersion PbFirmwareItem::getFirmwareVersion() const
{
    return PbUid2::PbFirmwareVersion(item_->mutable_firmwareversion());
}

}  // namespace Response
}  // namespace Linux
}  // namespace PbFwp2Protocol

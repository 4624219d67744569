#include "health/ZarnPowerDrawerUidView.h"

#include "identity/uid2/IdentityProperties.h"
#include "objecttree/PropertyText.h"

ZarnPowerDrawerUidView::ZarnPowerDrawerUidView(PowerDrawer& drawer)
    : Bx3Node("UID"),
      drawer_(drawer),
      uidVersion_(
          Uid2::addIdentityText(*this, "UidVersion", "[text] Version of the UID structure", "")),
      productName_(Uid2::addIdentityText(*this, "ProductName", "[text] Name of the product", "")),
      manufacturerName_(
          Uid2::addIdentityText(*this, "ManufacturerName", "[text] Name of the manufacturer", "")),
      partNumber_(Uid2::addIdentityText(*this, "PartNumber", "[text] Product part number", "")),
      serialNumber_(
          Uid2::addIdentityText(*this, "SerialNumber", "[text] Product serial number", "")),
      hwVersion_(Uid2::addIdentityText(*this, "HwVersion",
                                       "[<hw_version>] Main board hardware version", ""))
{}

ZarnPowerDrawerUidView::~ZarnPowerDrawerUidView() = default;

void ZarnPowerDrawerUidView::onSteatedChanged(PowerDrawer::Id id, PowerDrawer::State state)
{
    if (id != drawer_.getId()) {
        return;
    }
    if (state == PowerDrawer::present) {
        setProperties();
    } else {
        clearProperties("");
    }
}

void ZarnPowerDrawerUidView::setProperties()
{
    const ZarnPowerDrawerUid* uid = drawer_.getZarnPowerDrawerUid();
    const std::string version = uid != nullptr ? uid->getUidVersion() : "";
    if (version != kValidVersion) {
        clearProperties(kInvalidContent);
        return;
    }
    // Plain texts: always taken, cut to their length.
    (void)uidVersion_->setValue(version.c_str());
    (void)partNumber_->setValue(uid->getPartNumberAsString().c_str());
    (void)serialNumber_->setValue(uid->getSerialNumber().c_str());
    (void)hwVersion_->setValue(uid->getHardwareVersion().c_str());
    (void)productName_->setValue(uid->getProductName().c_str());
    (void)manufacturerName_->setValue(uid->getMaufacturerName().c_str());
}

void ZarnPowerDrawerUidView::clearProperties(const char* text)
{
    for (const std::shared_ptr<PropertyText>& property :
         {uidVersion_, productName_, manufacturerName_, partNumber_, serialNumber_, hwVersion_}) {
        (void)property->setValue(text);  // a plain text: always taken
    }
}

/*
 * Shows a drawer's identity record as text properties and reports why a record is not accepted. A
 * state change for the view's own drawer leads to setProperties() or, when it is gone, to
 * clearProperties(). setProperties() compares the version text with the accepted one first; on a
 * mismatch faultOf() finds the reason, which is raised as a fault before the properties get the
 * invalid text.
 */
#include "health/ZarnPowerDrawerUidView.h"

#include "health/HealthLog.h"
#include "identity/uid2/IdentityProperties.h"
#include "objecttree/PropertyText.h"

#include <cstdio>

namespace {

enum RecordFault : unsigned int { recordUnreadable = 1, recordInvalid, recordOtherVersion };

// "Power drawer 1 (EEPROM 0xA4 on /dev/i2c-2)": the lines name the drawer
// as the frame labels it and the chip the record is read from.
std::string drawerName(PowerDrawer::Id id)
{
    // The drawer id doubles as the EEPROM address printed here. Any id other than drawer2 is
    // labelled 1.
    char name[64];
    std::snprintf(name, sizeof name, "Power drawer %d (EEPROM 0x%02X on %s)",
                  id == PowerDrawer::drawer2 ? 2 : 1, static_cast<unsigned int>(id),
                  PowerDrawer::kBusPath);
    return name;
}

}  // namespace

ZarnPowerDrawerUidView::ZarnPowerDrawerUidView(PowerDrawer& drawer)
    : Bx3Node("UID"),
      drawer_(drawer),
      recordFault_("HW", drawerName(drawer.getId())),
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
        // A missing drawer ends the fault, so that a bad record found after the next insertion is
        // raised anew.
        recordFault_.clear(HealthLog::get(), "pulled out");
        clearProperties("");
    }
}

// Expects a version that differs from kValidVersion. The tests depend on their order: a null
// record comes with an empty version, which would otherwise pass for another structure version.
std::pair<unsigned int, std::string> ZarnPowerDrawerUidView::faultOf(
    const ZarnPowerDrawerUid* uid, const std::string& version) const
{
    const std::string shown = std::string(", shown as \"") + kInvalidContent + "\"";
    if (uid == nullptr) {
        return {recordUnreadable, "identity record cannot be read (no EEPROM)" + shown};
    }
    if (version != ZarnPowerDrawerUid::kInvalidVersion) {
        return {recordOtherVersion, "identity record of structure version " + version + ", not " +
                                        kValidVersion + shown};
    }
    // The check that failed the version left its findings; without any,
    // the storage did not answer.
    const std::string findings = uid->getUid().describeFaults();
    if (findings.empty()) {
        return {recordUnreadable, "identity record cannot be read" + shown};
    }
    return {recordInvalid, "identity record is not valid (" + findings + ")" + shown};
}

void ZarnPowerDrawerUidView::setProperties()
{
    const ZarnPowerDrawerUid* uid = drawer_.getZarnPowerDrawerUid();
    const std::string version = uid != nullptr ? uid->getUidVersion() : "";
    // This also covers a null record: its version is empty and never equals "2.0", so the code
    // past this block can use the pointer without a test. The getters there read the record again,
    // so a field that fails now shows its own fallback.
    if (version != kValidVersion) {
        const std::pair<unsigned int, std::string> fault = faultOf(uid, version);
        recordFault_.raise(HealthLog::get(), fault.first, fault.second);
        clearProperties(kInvalidContent);
        return;
    }
    recordFault_.clear(HealthLog::get(), "identity record valid again");
    // Plain texts: always taken, cut to their length.
    (void)uidVersion_->setValue(version.c_str());
    (void)partNumber_->setValue(uid->getPartNumberAsString().c_str());
    (void)serialNumber_->setValue(uid->getSerialNumber().c_str());
    (void)hwVersion_->setValue(uid->getHardwareVersion().c_str());
    (void)productName_->setValue(uid->getProductName().c_str());
    (void)manufacturerName_->setValue(uid->getMaufacturerName().c_str());
}

// Gives the six properties the same text: empty for a drawer that is out, kInvalidContent for a
// rejected record. It leaves the fault alone, so callers raise or clear that themselves.
void ZarnPowerDrawerUidView::clearProperties(const char* text)
{
    for (const std::shared_ptr<PropertyText>& property :
         {uidVersion_, productName_, manufacturerName_, partNumber_, serialNumber_, hwVersion_}) {
        (void)property->setValue(text);  // a plain text: always taken
    }
}

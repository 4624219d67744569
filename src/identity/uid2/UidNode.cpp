#include "identity/uid2/UidNode.h"

#include "identity/uid2/HardwareVersion.h"
#include "identity/uid2/IdentityProperties.h"
#include "identity/uid2/PartNumber.h"
#include "identity/uid2/SerialNumber.h"
#include "identity/uid2/Uid.h"
#include "objecttree/PropertyText.h"

#include <cstdio>
#include <memory>

namespace Uid2 {

UidNode::UidNode(const Uid* record, const char* productName) : Bx3Node(kName)
{
    // Made first, filled once the record has been judged.
    const std::shared_ptr<PropertyText> version =
        addIdentityText(*this, "UidVersion", "[text] Version of the UID structure", "");
    const std::shared_ptr<PropertyText> product =
        addIdentityText(*this, "ProductName", "[text] Name of the product", "");
    const std::shared_ptr<PropertyText> manufacturer =
        addIdentityText(*this, "ManufacturerName", "[text] Name of the manufacturer", "");
    const std::shared_ptr<PropertyText> partNumber =
        addIdentityText(*this, "PartNumber", "[text] Product part number", "");
    const std::shared_ptr<PropertyText> serialNumber =
        addIdentityText(*this, "SerialNumber", "[text] Product serial number", "");
    const std::shared_ptr<PropertyText> hwVersion =
        addIdentityText(*this, "HwVersion", "[<hw_version>] Main board hardware version", "");

    // Identity texts are plain text properties: a text is always taken, cut
    // to its length.
    if (!record->isValid()) {
        for (const auto& property :
             {version, product, manufacturer, partNumber, serialNumber, hwVersion}) {
            (void)property->setValue(kInvalidContent);
        }
        return;
    }
    // A getter that fails leaves its value's zero: the record was just
    // judged valid on a read of the same head.
    char text[kIdentityTextLength + 1];
    unsigned char major = 0;
    unsigned char minor = 0;
    record->getVersion(&major, &minor).ignoreErrorCheck();
    snprintf(text, sizeof(text), "%hhu.%hhu", major, minor);
    (void)version->setValue(text);
    (void)product->setValue(productName);
    (void)manufacturer->setValue(kManufacturerName);

    PartNumber part;
    record->getPartNumber(&part).ignoreErrorCheck();
    part.getAsString(text, sizeof(text));
    (void)partNumber->setValue(text);
    SerialNumber serial;
    record->getSerialNumber(&serial).ignoreErrorCheck();
    serial.getAsString(text, sizeof(text));
    (void)serialNumber->setValue(text);
    HardwareVersion hardware;
    record->getHwVersion(&hardware).ignoreErrorCheck();
    hardware.getAsString(text, sizeof(text));
    (void)hwVersion->setValue(text);
}

UidNode::~UidNode() = default;

}  // namespace Uid2

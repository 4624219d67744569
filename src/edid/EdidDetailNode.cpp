/*
 * Builds the tree node for one EDID slot and, for a user slot, the two methods that change it.
 * Reading goes one way: requestUpdate takes the image from the storage and sets the summary, bytes
 * and DisplayID section in the node's properties. Writing goes the other: a method decodes its
 * hexadecimal argument, joins it with the half held in the sibling property and hands the whole
 * image to the EDID management. Both paths meet in the data and DisplayId properties, so a write
 * keeps the half that the last requestUpdate put there.
 */
#include "edid/EdidDetailNode.h"

#include "edid/DisplayIdStructure.h"
#include "edid/Edid.h"
#include "edid/EdidFeatureList.h"
#include "edid/EdidHeaderGenerator.h"
#include "edid/EdidManagement.h"
#include "edid/EdidStorageReadInterface.h"
#include "objecttree/ArgumentList.h"
#include "objecttree/PropertyBinary.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/PropertyText.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Slots count from 0 inside and from 1 in the tree: a U slot with index 0 becomes "U1". One
// letter, up to ten digits and the terminator need 12 of the 16 characters.
std::string nodeName(EdidType::Type type, unsigned index)
{
    char name[16];
    std::snprintf(name, sizeof name, "%c%u", EdidType::getCharByType(type), index + 1U);
    return name;
}

// The argument's hexadecimal digits as bytes, by the rules of a binary
// property: 4 for an odd count or a pair that is no byte. A value longer
// than any slot holds is 4 too, however long: the property's reader would
// answer 10 beyond its own limit, as if the daemon had failed.
[[nodiscard]] Bx3ErrorCodes_t decodeArgument(ArgumentList* arguments,
                                             std::vector<unsigned char>* bytes)
{
    const char* text = arguments != nullptr ? arguments->getElement(0) : nullptr;
    if (text == nullptr) {
        return BX3_ILLEGAL_PARAMETER_COUNT;
    }
    if (std::strlen(text) > 2U * PropertyBinary::kMaxSetLength) {
        return BX3_INVALID_VALUE;
    }
    // Only lends its parser: it is not one of the node's properties, so a refused argument changes
    // nothing that is shown.
    PropertyBinary scratch("");
    const Bx3ErrorCodes_t read =
        scratch.readValueFromString(text, static_cast<unsigned int>(std::strlen(text)) + 1U);
    if (read != BX3_OK) {
        return read;
    }
    // Goes in as the room in the buffer and comes back as the bytes used; on failure the vector
    // ends up empty.
    unsigned int length = PropertyBinary::kMaxSetLength;
    bytes->resize(length);
    const Bx3ErrorCodes_t copied = scratch.getValue(bytes->data(), &length);
    bytes->resize(copied == BX3_OK ? length : 0);
    return copied;
}

// A DisplayID block made of a section (without tag and checksum) in
// block; true when it is a valid DisplayID section. The checksum 0x90 is
// right for any section whose own checksum is.
bool buildDisplayIdBlock(const unsigned char* section, unsigned length, unsigned char* block)
{
    // Clearing first pads a short section with zeros. The section starts behind the tag, so
    // callers must keep length at 126 or less: a 127th byte would overwrite the checksum set here.
    std::memset(block, 0, DisplayIdStructure::kBlockSize);
    block[0] = DisplayIdStructure::kTag;
    block[Edid::kChecksumByte] = 0x90;
    std::memcpy(block + 1, section, length);
    return DisplayIdStructure(block).isValid();
}

// The buffer starts at the largest size a value can have and is then cut to the length reported
// back.
std::vector<unsigned char> valueOf(PropertyBinary& property)
{
    unsigned int length = PropertyBinary::kMaxSetLength;
    std::vector<unsigned char> bytes(length);
    (void)property.getValue(bytes.data(), &length);  // refused only without a length
    bytes.resize(length);
    return bytes;
}

}  // namespace

// The two writers of a user slot. Each keeps the other half of the image
// from the node's sibling property: setData the DisplayID section,
// setDisplayId the EDID bytes.
class EdidDetailNode::UserSlotMethod : public Method
{
public:
    UserSlotMethod(const char* name, const char* manual, EdidManagement* management, unsigned index,
                   PropertyBinary* sibling)
        : Method(name), manual_(manual), management_(management), index_(index), sibling_(sibling)
    {}
    unsigned int getArgumentCount() const override { return 1; }
    const char* getManual() const override { return manual_; }
    // Decodes, builds and stores in that order; a failure in the first two ends the call before
    // the slot is touched.
    [[nodiscard]] Bx3ErrorCodes_t call(ArgumentList* arguments, char*, unsigned int) override
    {
        std::vector<unsigned char> bytes;
        const Bx3ErrorCodes_t decoded = decodeArgument(arguments, &bytes);
        if (decoded != BX3_OK) {
            return decoded;
        }
        // Starts zeroed, so whatever build does not write is stored as zeros.
        std::array<unsigned char, Edid::kSize> image{};
        const Bx3ErrorCodes_t built = build(bytes, valueOf(*sibling_), image.data());
        if (built != BX3_OK) {
            return built;
        }
        Edid edid(image.data());
        // Every storage error becomes the same code. The properties are not refreshed by this
        // method itself.
        return management_->storeUserEdid(index_, &edid).hasError() ? BX3_INTERNAL_ERROR : BX3_OK;
    }

protected:
    // The new image from the argument's bytes and the sibling's value.
    [[nodiscard]] virtual Bx3ErrorCodes_t build(const std::vector<unsigned char>& bytes,
                                                const std::vector<unsigned char>& sibling,
                                                unsigned char* image) = 0;

private:
    const char* manual_;
    EdidManagement* management_;
    const unsigned index_;
    PropertyBinary* sibling_;  // the node's own
};

class EdidDetailNode::MethodSetData : public UserSlotMethod
{
public:
    MethodSetData(EdidManagement* management, unsigned index, PropertyBinary* displayId)
        : UserSlotMethod("setData", "Set EDID data (without DisplayId)", management, index,
                         displayId)
    {}

protected:
    [[nodiscard]] Bx3ErrorCodes_t build(const std::vector<unsigned char>& bytes,
                                        const std::vector<unsigned char>& section,
                                        unsigned char* image) override
    {
        const size_t length = bytes.size();
        // Either the base block alone or the base block with one extension. The length also
        // decides where the DisplayID block goes: at offset 128 or 256.
        if (length != Edid::kBlockSize && length != 2 * Edid::kBlockSize) {
            return BX3_INVALID_VALUE;
        }
        std::memcpy(image, bytes.data(), length);
        std::array<unsigned char, DisplayIdStructure::kBlockSize> block{};
        // The size test keeps the section off the checksum byte. A section that makes no valid
        // block is left out rather than refused, so a slot without a DisplayID can still take new
        // EDID bytes.
        if (section.size() <= kDisplayIdSectionSize &&
            buildDisplayIdBlock(section.data(), static_cast<unsigned>(section.size()),
                                block.data())) {
            std::memcpy(image + length, block.data(), block.size());
        }
        // Checked last, on the assembled image, so a bad header or checksum is refused before
        // anything is stored.
        return Edid(image).isHeaderAndChecksumValid() ? BX3_OK : BX3_INVALID_VALUE;
    }
};

// The EDID bytes are taken as they are: only the new section is checked.
class EdidDetailNode::MethodSetDisplayId : public UserSlotMethod
{
public:
    MethodSetDisplayId(EdidManagement* management, unsigned index, PropertyBinary* data)
        : UserSlotMethod("setDisplayId", "Set DisplayId data", management, index, data)
    {}

protected:
    [[nodiscard]] Bx3ErrorCodes_t build(const std::vector<unsigned char>& section,
                                        const std::vector<unsigned char>& data,
                                        unsigned char* image) override
    {
        if (section.size() > kDisplayIdSectionSize) {
            return BX3_INVALID_VALUE;
        }
        // Capped at two blocks, which puts the DisplayID block at offset 256 at the latest.
        const size_t length =
            data.size() < 2 * Edid::kBlockSize ? data.size() : 2 * Edid::kBlockSize;
        std::memcpy(image, data.data(), length);
        // Must come before the block is built and checked: an empty section is the request to
        // remove the DisplayID, and the image behind the EDID bytes is already zero.
        if (section.empty()) {
            return BX3_OK;  // the slot loses its DisplayID
        }
        std::array<unsigned char, DisplayIdStructure::kBlockSize> block{};
        if (!buildDisplayIdBlock(section.data(), static_cast<unsigned>(section.size()),
                                 block.data())) {
            return BX3_INVALID_VALUE;
        }
        // The extension count in the EDID bytes is left alone; requestUpdate looks for this block
        // through the calls that ignore that count.
        std::memcpy(image + length, block.data(), block.size());
        return BX3_OK;
    }
};

// Methods are added only to a U slot that has a management to store through. Each gets the
// property it does not replace as its sibling, by raw pointer, so the properties have to exist
// before addMethod runs. The closing requestUpdate fills in the first values.
EdidDetailNode::EdidDetailNode(EdidType::Type type, unsigned index,
                               EdidStorageReadInterface* storage, EdidManagement* management)
    : Bx3Node(nodeName(type, index).c_str()),
      index_(index),
      storage_(storage),
      validity_(std::make_shared<PropertyBool>("Validity")),
      manufacturer_(std::make_shared<PropertyText>("Manufacturer", "", kTextSize)),
      preferredResolution_(std::make_shared<PropertyText>("PreferredResolution", "", kTextSize)),
      audioInfo_(std::make_shared<PropertyText>("AudioInfo", "", kTextSize)),
      monitorName_(std::make_shared<PropertyText>("MonitorName", "", kTextSize)),
      info_(std::make_shared<PropertyText>("Info", "", kInfoSize)),
      data_(std::make_shared<PropertyBinary>("Data")),
      displayId_(std::make_shared<PropertyBinary>("DisplayId"))
{
    if (type == EdidType::U && management != nullptr) {
        addMethod(std::make_shared<MethodSetData>(management, index, displayId_.get()));
        addMethod(std::make_shared<MethodSetDisplayId>(management, index, data_.get()));
    }
    struct Shown
    {
        std::shared_ptr<Property> property;
        const char* manual;
    };
    const Shown shown[] = {
        {validity_, "[\"true\" | \"false\"] Validity of the EDID"},
        {manufacturer_, "[<id_of_manufacturer>] Manufacturer ID of the EDID"},
        {preferredResolution_, "[<preferred_resolution>] Preferred resolution by the EDID"},
        {audioInfo_, "[<audio_info>] Short information of the supported audio formats by the EDID"},
        {monitorName_, "[<name_of_monitor>] Monitor name in the EDID"},
        {info_, "[N*{<supported_feature>}] List of the capabilities of the EDID"},
        {data_, "[256*\\{<2_octec_hex>\\}] Binary data of the EDID"},
        {displayId_, "[126*\\{<2_octec_hex>\\}] Binary data of the DisplayId"},
    };
    for (const Shown& entry : shown) {
        // Read-only towards the tree, so a user slot is changed through its methods; requestUpdate
        // still sets the values from inside.
        entry.property->setReadOnly(true);
        entry.property->setManual(entry.manual);
        addProperty(entry.property);
    }
    requestUpdate();
}

EdidDetailNode::~EdidDetailNode() = default;

void EdidDetailNode::requestUpdate()
{
    Edid* edid = storage_ != nullptr ? storage_->getEdid(index_) : nullptr;
    if (edid == nullptr) {
        return;
    }
    const bool valid = edid->isHeaderAndChecksumValid();
    // Zeroed buffers are empty strings, so an image with a bad header or checksum clears the
    // texts, while its bytes and DisplayID section are still shown below.
    unsigned char manufacturer[EdidHeaderGenerator::kManufacturerSize] = {};
    unsigned char resolution[EdidHeaderGenerator::kResolutionSize] = {};
    unsigned char audio[EdidHeaderGenerator::kAudioSize] = {};
    unsigned char monitor[EdidHeaderGenerator::kMonitorNameSize] = {};
    char info[kInfoSize] = {};
    if (valid) {
        EdidHeaderGenerator::getManufacturer(*edid, manufacturer);
        EdidHeaderGenerator::getResolutionStr(*edid, resolution);
        EdidHeaderGenerator::getAudioStr(*edid, audio);
        EdidHeaderGenerator::getMonitorName(*edid, monitor);
        EdidFeatureList::generate(*edid, info, sizeof info);
    }
    // Shown values of ours: a bool and texts are always taken, and a binary
    // refuses only a null buffer with a length.
    (void)validity_->setValue(valid);
    (void)manufacturer_->setValue(reinterpret_cast<const char*>(manufacturer));
    (void)preferredResolution_->setValue(reinterpret_cast<const char*>(resolution));
    (void)audioInfo_->setValue(reinterpret_cast<const char*>(audio));
    (void)monitorName_->setValue(reinterpret_cast<const char*>(monitor));
    (void)info_->setValue(info);
    // With a CEA extension 256 bytes are shown, otherwise 128. setDisplayId builds on this value,
    // so its length also fixes where a new block goes.
    const unsigned dataLength = edid->hasCeaExtension() ? 2 * Edid::kBlockSize : Edid::kBlockSize;
    (void)data_->setValue(edid->getData(), dataLength);
    // The + 1 skips the tag, and 126 bytes end just before the checksum: 1 + 126 + 1 = 128.
    // Without a DisplayID the property is emptied, or setData would carry the old section into the
    // next image.
    if (edid->hasDisplayIdIgnoreExtensionCount()) {
        (void)displayId_->setValue(edid->getDisplayIdDataIgnoreExtensionCountConst() + 1,
                                   kDisplayIdSectionSize);
    } else {
        (void)displayId_->setValue(nullptr, 0);
    }
}

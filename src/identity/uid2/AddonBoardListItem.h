#pragma once

#include "identity/uid2/AddonBoardInterface.h"
#include "identity/uid2/Option.h"

#include <cstring>

namespace Uid2 {
namespace Options {

// One entry of option 1, the list of add-on boards: nine 32-byte entries
// (hardware version in the record head's byte order, two reserved bytes, the
// part number, the serial number), the short data counting the entries in
// use. Which board an index stands for is the board list's (BoardList supplies
// the type Index). The entry is zero until loaded.
template <class BoardList>
class AddonBoardListItem : public AddonBoardInterface, public Option
{
public:
    using Index = typename BoardList::Index;

    static constexpr unsigned char kOptionId = 1;
    static constexpr unsigned int kEntrySize = 32;
    static constexpr unsigned int kEntryCount = 9;
    static constexpr uint16_t kDataLength = kEntrySize * kEntryCount;

    explicit AddonBoardListItem(Index index) : index_(index) {}
    ~AddonBoardListItem() override = default;

    // Hands over modding, product, THD and SMD variant, then major and minor
    // version; a part the object refuses ends it with 2 pushed.
    [[nodiscard]] ErrorCode getHardwareVersion(HardwareVersionInterface* value) const override
    {
        using Setter = ErrorCode (HardwareVersionInterface::*)(unsigned char);
        const Setter setters[] = {
            &HardwareVersionInterface::setModdingVariant,
            &HardwareVersionInterface::setProductVariant,
            &HardwareVersionInterface::setThdVariant,
            &HardwareVersionInterface::setSmdVariant,
            &HardwareVersionInterface::setMajorVersion,
            &HardwareVersionInterface::setMinorVersion,
        };
        const unsigned int offsets[] = {kModding, kProduct, kThd, kSmd, kMajor, kMinor};
        for (unsigned int i = 0; i < sizeof(offsets) / sizeof(offsets[0]); ++i) {
            ErrorCode handed = (value->*setters[i])(entry_[offsets[i]]);
            if (handed.hasError()) {
                return handed.addError(kValueFailed);
            }
        }
        return ErrorCode::ok;
    }
    [[nodiscard]] ErrorCode getPartNumber(PartNumberInterface* value) const override
    {
        unsigned long long raw = 0;
        std::memcpy(&raw, entry_ + kPartNumber, sizeof(raw));
        return passed(value->setRaw(raw));
    }
    [[nodiscard]] ErrorCode getSerialNumber(SerialNumberInterface* value) const override
    {
        return passed(value->setRaw(entry_ + kSerialNumber));
    }

    [[nodiscard]] ErrorCode setHardwareVersion(const HardwareVersionInterface* value)
    {
        using Getter = ErrorCode (HardwareVersionInterface::*)(unsigned char*) const;
        const Getter getters[] = {
            &HardwareVersionInterface::getModdingVariant,
            &HardwareVersionInterface::getProductVariant,
            &HardwareVersionInterface::getThdVariant,
            &HardwareVersionInterface::getSmdVariant,
            &HardwareVersionInterface::getMajorVersion,
            &HardwareVersionInterface::getMinorVersion,
        };
        const unsigned int offsets[] = {kModding, kProduct, kThd, kSmd, kMajor, kMinor};
        for (unsigned int i = 0; i < sizeof(offsets) / sizeof(offsets[0]); ++i) {
            ErrorCode taken = (value->*getters[i])(&entry_[offsets[i]]);
            if (taken.hasError()) {
                return taken.addError(kValueFailed);
            }
        }
        return ErrorCode::ok;
    }
    [[nodiscard]] ErrorCode setPartNumber(const PartNumberInterface* value)
    {
        unsigned long long raw = 0;
        ErrorCode taken = value->getRaw(&raw);
        if (taken.hasError()) {
            return taken.addError(kValueFailed);
        }
        std::memcpy(entry_ + kPartNumber, &raw, sizeof(raw));
        return ErrorCode::ok;
    }
    [[nodiscard]] ErrorCode setSerialNumber(const SerialNumberInterface* value)
    {
        return passed(value->getRaw(entry_ + kSerialNumber));
    }

    unsigned char getOptionId() const override { return kOptionId; }
    // The entry's index.
    unsigned char getShortData() const override { return static_cast<unsigned char>(index_); }

    // The entry's 32 bytes; an entry beyond the data fails (code 1 pushed).
    [[nodiscard]] ErrorCode load(RandomAccessStorageInterface* data) override
    {
        ErrorCode read = data->read(dataOffset(), entry_, kEntrySize);
        if (read.hasError()) {
            return read.addError(kAccessFailed);
        }
        return ErrorCode::ok;
    }
    // The header counts this entry in (keeping a larger stored count), then
    // the entry goes to its place.
    [[nodiscard]] ErrorCode save(RandomAccessStorageInterface* data,
                                 HeaderAccessor* header) const override
    {
        unsigned char stored = 0;
        ErrorCode read = header->getMember(&OptionHeader::shortData, &stored);
        if (read.hasError()) {
            return read.addError(kAccessFailed);
        }
        const unsigned int needed = static_cast<unsigned int>(index_) + 1;
        const auto count = static_cast<unsigned char>(stored > needed ? stored : needed);
        ErrorCode headed = writeHeader(header, kOptionId, count, kDataLength);
        if (headed.hasError()) {
            return headed;
        }
        ErrorCode written = data->write(dataOffset(), entry_, kEntrySize);
        if (written.hasError()) {
            return written.addError(kAccessFailed);
        }
        return ErrorCode::ok;
    }

private:
    enum Layout : unsigned int {
        kModding = 0,
        kProduct = 1,
        kThd = 2,
        kSmd = 3,
        kMinor = 4,
        kMajor = 5,
        kPartNumber = 8,
        kSerialNumber = 16,
    };

    uint32_t dataOffset() const { return kEntrySize * static_cast<uint32_t>(index_); }
    [[nodiscard]] static ErrorCode passed(ErrorCode result)
    {
        if (result.hasError()) {
            return result.addError(kValueFailed);
        }
        return ErrorCode::ok;
    }

    Index index_;
    unsigned char entry_[kEntrySize] = {};
};

}  // namespace Options
}  // namespace Uid2

#pragma once

#include "identity/RandomAccessStorageStructureAccessor.h"
#include "identity/uid2/HardwareVersionInterface.h"
#include "identity/uid2/MacAddressInterface.h"
#include "identity/uid2/Option.h"
#include "identity/uid2/PartNumberInterface.h"
#include "identity/uid2/SerialNumberInterface.h"
#include "runtime/ErrorCode.h"
#include "runtime/hw/RandomAccessStorageInterface.h"
#include "runtime/hw/RangeOffsetRandomAccessStorage.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Uid2 {

// The UID2 identity record at offset 0 of a storage (a 24xx EEPROM): a
// 56-byte head (magic "UID", structure version, part number, hardware
// version, serial number, MAC address, option count) and the option list
// behind it. Every field is read from or written to the storage when asked;
// only the validity is remembered.
//
// Valid means the magic is there and none of the identity fields (part
// number, hardware version, serial number) reads as erased memory, every
// byte 0xFF: a record whose writing stopped after its first bytes would
// otherwise show the erased bytes as an identity. The MAC is not judged:
// the controller writes it into any record, valid or not.
//
// Results: 3 a storage access failed (pushed on the storage's word), 4 no
// such option, 5 a value object failed (pushed on its word), 6 the validity
// could not be checked (pushed) or the record is not valid (alone).
//
// No lock of its own: each storage access is serialised by the storage and
// its bus, and users that share a record between threads serialise their
// calls (the cached validity is atomic, so concurrent readers never tear it).
class Uid
{
public:
    struct UidStruct
    {
        struct Header
        {
            unsigned char magic[3];
            // Major in the high nibble, minor in the low one.
            unsigned char version;
        };
        struct HwVersion
        {
            unsigned char moddingVariant;
            unsigned char productVariant;
            unsigned char thdVariant;
            unsigned char smdVariant;
            unsigned char minorVersion;
            unsigned char majorVersion;
            unsigned char reserved[2];
        };
        struct MacAddress
        {
            unsigned char address[6];
            unsigned char reserved[2];
        };

        Header header;
        unsigned char reserved0[4];
        unsigned long long partNumber;
        HwVersion hwVersion;
        // Padded with NUL bytes; 16 characters have no terminator.
        unsigned char serialNumber[16];
        MacAddress macAddress;
        unsigned char optionCount;
        unsigned char reserved1[7];
    };
    static constexpr uint32_t kHeadSize = 56;

    enum StorageValidity : unsigned char { notChecked = 0, valid = 1, invalid = 2 };
    // Why the last check found the record invalid; the erased fields add up.
    enum Fault : unsigned char {
        noFault = 0,
        noMagic = 1,
        erasedPartNumber = 2,
        erasedHwVersion = 4,
        erasedSerialNumber = 8
    };
    enum Result : unsigned int {
        storageFailed = 3,
        noSuchOption = 4,
        valueFailed = 5,
        notValid = 6
    };

    class OptionIterator;

    // Binds the record to the storage (not owned; it must outlive the
    // record). The option area is the window from offset 56 to the end of the
    // storage (empty for a smaller storage). Nothing is read.
    explicit Uid(RandomAccessStorageInterface* storage);
    // The copy shares the storage and takes over the cached validity.
    Uid(const Uid& other);
    Uid& operator=(const Uid& other);
    virtual ~Uid();

    // The validity, read once: a failed read is not remembered, so the next
    // call reads again.
    [[nodiscard]] ErrorCode checkUidValidity(StorageValidity* validity) const;
    bool isValid() const;
    // The faults the last completed check found (noFault before the first
    // and for a valid record), and their text: "no UID magic", or the
    // erased fields ("hardware version, serial number read as erased
    // memory").
    unsigned char getFaults() const { return faults_; }
    std::string describeFaults() const;

    // The structure version's two nibbles; either pointer may be null.
    [[nodiscard]] ErrorCode getVersion(unsigned char* major, unsigned char* minor) const;
    // Each reads one head field of a valid record into a value object; on
    // failure the object is left as it was.
    [[nodiscard]] ErrorCode getPartNumber(PartNumberInterface* value) const;
    [[nodiscard]] ErrorCode getHwVersion(HardwareVersionInterface* value) const;
    [[nodiscard]] ErrorCode getSerialNumber(SerialNumberInterface* value) const;
    [[nodiscard]] ErrorCode getMacAddress(MacAddressInterface* value) const;

    // Each writes one head field whole, valid record or not; none writes the
    // magic, the version or the option count. The hardware-version, serial
    // and MAC setters make the next check read the magic again.
    [[nodiscard]] ErrorCode setPartNumber(const PartNumberInterface* value);
    [[nodiscard]] ErrorCode setHwVersion(const HardwareVersionInterface* value);
    [[nodiscard]] ErrorCode setSerialNumber(const SerialNumberInterface* value);
    [[nodiscard]] ErrorCode setMacAddress(const MacAddressInterface* value);

    // A cursor on the first option. Only for a valid record: on any other
    // the process stops (the caller tests isValid first).
    OptionIterator optionIterator() const;
    // Loads the first option whose id is the given option's.
    [[nodiscard]] ErrorCode getOptionField(Option* option) const;
    // Replaces the first option of the same id in place, or appends it
    // behind the last one and counts it. A valid record only.
    [[nodiscard]] ErrorCode setOptionField(const Option* option);

private:
    using Accessor = RandomAccessStorageStructureAccessor<UidStruct>;

    // A success word, or why the record cannot be read (6 pushed or alone).
    [[nodiscard]] ErrorCode requireValid() const;
    // A head member of a valid record: requireValid's word, or the
    // storage's with 3 pushed.
    template <typename Member>
    [[nodiscard]] ErrorCode readValidMember(Member UidStruct::*member, Member* value) const
    {
        ErrorCode usable = requireValid();
        if (usable.hasError()) {
            return usable;
        }
        ErrorCode read = accessor_.getMember(member, value);
        if (read.hasError()) {
            return read.addError(storageFailed);
        }
        return ErrorCode::ok_noCheckRequired;
    }
    // The check's reading of the head: the faults, or the storage's word
    // with 3 pushed when a field cannot be read.
    [[nodiscard]] ErrorCode judgeHead(unsigned char* faults) const;
    // What a value object's setRaw answers, with 5 pushed on a failure.
    [[nodiscard]] static ErrorCode handedOver(ErrorCode handed);
    static uint32_t optionAreaSize(RandomAccessStorageInterface* storage);

    Accessor accessor_;
    RangeOffsetRandomAccessStorage optionArea_;
    mutable std::atomic<unsigned char> validity_;
    mutable std::atomic<unsigned char> faults_;
};

// Walks the option list. It is itself an option whose id and short data are
// those of the current header; it never loads or saves anything itself
// (both answer 2).
//
// A corrupt list ends the walk: a header that cannot be read, or whose data
// runs past the option area, leaves no option current, and every read stays
// inside the area whatever the count and lengths say.
class Uid::OptionIterator : public Option
{
public:
    // Reads the first header at once.
    OptionIterator(const RangeOffsetRandomAccessStorage& area, unsigned char count);
    ~OptionIterator() override;

    // This cursor while an option is current, else null.
    OptionIterator* current();
    // Moves to the next option; true when one is current afterwards.
    bool step();

    unsigned char getOptionId() const override;
    unsigned char getShortData() const override;
    [[nodiscard]] ErrorCode load(RandomAccessStorageInterface* data) override;
    [[nodiscard]] ErrorCode save(RandomAccessStorageInterface* data,
                                 HeaderAccessor* header) const override;

    // Loads the current option's data into an option of the same id (4 when
    // the id differs or none is current; the load's word with 3 pushed when
    // it fails).
    [[nodiscard]] ErrorCode getOptionField(Option* option) const;

    uint32_t getHeaderOffset() const { return offset_; }
    uint16_t getDataLength() const { return header_.length; }

private:
    // False, and nothing left, when the header at the offset cannot be read
    // or its data does not fit the area.
    bool readHeader();

    mutable RangeOffsetRandomAccessStorage area_;
    uint32_t offset_ = 0;
    unsigned int left_;
    OptionHeader header_{};
};

static_assert(sizeof(Uid::UidStruct) == Uid::kHeadSize, "the record head is 56 bytes");
static_assert(offsetof(Uid::UidStruct, partNumber) == 8 &&
                  offsetof(Uid::UidStruct, hwVersion) == 16 &&
                  offsetof(Uid::UidStruct, serialNumber) == 24 &&
                  offsetof(Uid::UidStruct, macAddress) == 40 &&
                  offsetof(Uid::UidStruct, optionCount) == 48,
              "the head fields sit at their storage offsets");
// The head is read into memory as it lies in storage.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the record's integers are little-endian, as this host's");

}  // namespace Uid2

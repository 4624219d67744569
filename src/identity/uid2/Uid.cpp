/*
 * Reads and writes an identity record field by field in a storage, keeping only the outcome of its
 * validity check in memory. The field getters go through requireValid, which relies on
 * checkUidValidity and, while nothing is cached, on judgeHead; only then is the field itself read
 * and handed over. The head setters skip that check, fetch the value from the caller's object
 * first and then write the field whole. Options lie in a window behind the head and are found by
 * going from header to header, which needs a valid record.
 */
#include "identity/uid2/Uid.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// Last: it retires <cassert>'s assert macro.
#include "runtime/OsSystem.h"

namespace Uid2 {

namespace {
// Three characters without a terminator, so sizeof gives the 3 bytes to compare; for a string
// literal it would be 4.
const unsigned char kMagic[3] = {'U', 'I', 'D'};

// Every byte as an erased EEPROM cell reads.
bool isErased(const void* member, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(member);
    return std::all_of(bytes, bytes + size, [](unsigned char byte) { return byte == 0xFF; });
}
}  // namespace

uint32_t Uid::optionAreaSize(RandomAccessStorageInterface* storage)
{
    // Sizes are unsigned, so without the comparison a storage smaller than the head would wrap to
    // a huge area. A storage of 256 bytes leaves 256 - 56 = 200 for options; one of 56 or fewer
    // leaves 0.
    const uint32_t size = storage->getSize();
    return size > kHeadSize ? size - kHeadSize : 0;
}

Uid::Uid(RandomAccessStorageInterface* storage)
    : accessor_(storage),
      optionArea_(storage, kHeadSize, optionAreaSize(storage)),
      validity_(notChecked),
      faults_(noFault)
{}

// Atomics cannot be copied, so their values are loaded and the copy starts with its own. From then
// on a change of validity in one object is not seen by the other, although both use the same
// storage.
Uid::Uid(const Uid& other)
    : accessor_(other.accessor_),
      optionArea_(other.optionArea_),
      validity_(other.validity_.load()),
      faults_(other.faults_.load())
{}

Uid& Uid::operator=(const Uid& other)
{
    accessor_ = other.accessor_;
    optionArea_ = other.optionArea_;
    validity_ = other.validity_.load();
    faults_ = other.faults_.load();
    return *this;
}

Uid::~Uid() = default;

ErrorCode Uid::checkUidValidity(StorageValidity* validity) const
{
    // Valid and invalid are both remembered, so a bad record is not read again on each call; only
    // a state put back to notChecked leads to a new reading.
    if (validity_ == notChecked) {
        unsigned char faults = noFault;
        ErrorCode judged = judgeHead(&faults);
        if (judged.hasError()) {
            return judged;
        }
        // The faults are stored before the validity, so a thread that sees the finished check also
        // finds its faults.
        faults_ = faults;
        validity_ = faults == noFault ? valid : invalid;
    }
    // Null is accepted from a caller that only wants the check done.
    if (validity != nullptr) {
        *validity = static_cast<StorageValidity>(validity_.load());
    }
    return ErrorCode::ok;
}

// Keeps two outcomes apart: a head that cannot be read gives an error and leaves the faults
// untouched, while a head that was read but is unusable gives success with the fault bits set.
ErrorCode Uid::judgeHead(unsigned char* faults) const
{
    UidStruct::Header header{};
    ErrorCode read = accessor_.getMember(&UidStruct::header, &header);
    if (read.hasError()) {
        return read.addError(storageFailed);
    }
    // The version byte is not judged: any structure version is taken.
    if (std::memcmp(header.magic, kMagic, sizeof(kMagic)) != 0) {
        *faults = noMagic;
        // Without the magic the other fields have no meaning, so they are not read and noMagic
        // stands alone.
        return ErrorCode::ok;
    }
    unsigned long long partNumber = 0;
    UidStruct::HwVersion hwVersion{};
    unsigned char serialNumber[SerialNumberInterface::kSize] = {};
    read = accessor_.getMember(&UidStruct::partNumber, &partNumber);
    // Each read runs only if the one before it succeeded, so the first failure is the one
    // returned.
    if (!read.hasError()) {
        read = accessor_.getMember(&UidStruct::hwVersion, &hwVersion);
    }
    if (!read.hasError()) {
        read = accessor_.getMember(&UidStruct::serialNumber, &serialNumber);
    }
    if (read.hasError()) {
        return read.addError(storageFailed);
    }
    // Of the hardware version only the six bytes that hold it: its reserved
    // bytes may read anything.
    const bool hwErased = isErased(&hwVersion, offsetof(UidStruct::HwVersion, reserved));
    *faults = static_cast<unsigned char>(
        (isErased(&partNumber, sizeof partNumber) ? erasedPartNumber : 0) |
        (hwErased ? erasedHwVersion : 0) |
        (isErased(serialNumber, sizeof serialNumber) ? erasedSerialNumber : 0));
    // If part number and serial number hold nothing but 0xFF, the bits are 2 | 8 = 10. One
    // different byte in a field is enough to clear its bit.
    return ErrorCode::ok;
}

std::string Uid::describeFaults() const
{
    const unsigned char faults = faults_;
    // Tested first because judgeHead never combines this bit with the erased fields.
    if ((faults & noMagic) != 0) {
        return "no UID magic";
    }
    const struct
    {
        Fault fault;
        const char* field;
    } fields[] = {
        {erasedPartNumber, "part number"},
        {erasedHwVersion, "hardware version"},
        {erasedSerialNumber, "serial number"},
    };
    std::string text;
    unsigned int count = 0;
    for (const auto& field : fields) {
        if ((faults & field.fault) != 0) {
            // The count is raised after the comparison, so the first name gets no comma. Faults of
            // 2 give "part number reads as erased memory", faults of 6 "part number, hardware
            // version read as erased memory".
            text += (count++ == 0 ? "" : ", ") + std::string(field.field);
        }
    }
    if (count == 0) {
        return "";
    }
    return text + (count == 1 ? " reads" : " read") + " as erased memory";
}

bool Uid::isValid() const
{
    StorageValidity validity = notChecked;
    // A check that fails also answers false here; a caller that must tell a storage failure from a
    // bad record uses checkUidValidity.
    return !checkUidValidity(&validity).hasError() && validity == valid;
}

ErrorCode Uid::requireValid() const
{
    StorageValidity validity = notChecked;
    ErrorCode checked = checkUidValidity(&validity);
    if (checked.hasError()) {
        return checked.addError(notValid);
    }
    if (validity != valid) {
        return ErrorCode(notValid);
    }
    return ErrorCode::ok_noCheckRequired;
}

ErrorCode Uid::handedOver(ErrorCode handed)
{
    if (handed.hasError()) {
        return handed.addError(valueFailed);
    }
    return ErrorCode::ok;
}

ErrorCode Uid::getVersion(unsigned char* major, unsigned char* minor) const
{
    UidStruct::Header header{};
    ErrorCode read = readValidMember(&UidStruct::header, &header);
    if (read.hasError()) {
        return read;
    }
    // A version byte of 0x21 gives major 2 and minor 1.
    if (major != nullptr) {
        *major = static_cast<unsigned char>(header.version >> 4);
    }
    if (minor != nullptr) {
        *minor = static_cast<unsigned char>(header.version & 0x0F);
    }
    return ErrorCode::ok;
}

ErrorCode Uid::getPartNumber(PartNumberInterface* value) const
{
    unsigned long long raw = 0;
    ErrorCode read = readValidMember(&UidStruct::partNumber, &raw);
    // The conditional calls setRaw only after a good read, so a failed read never touches the
    // caller's object.
    return read.hasError() ? read : handedOver(value->setRaw(raw));
}

ErrorCode Uid::getHwVersion(HardwareVersionInterface* value) const
{
    UidStruct::HwVersion raw{};
    ErrorCode read = readValidMember(&UidStruct::hwVersion, &raw);
    if (read.hasError()) {
        return read;
    }
    // In storage order; the first part the object refuses ends the hand-over.
    using Setter = ErrorCode (HardwareVersionInterface::*)(unsigned char);
    // Pairs each setter with its byte, so that one loop can make the six calls and check each of
    // them.
    const struct
    {
        Setter set;
        unsigned char part;
    } parts[] = {
        {&HardwareVersionInterface::setModdingVariant, raw.moddingVariant},
        {&HardwareVersionInterface::setProductVariant, raw.productVariant},
        {&HardwareVersionInterface::setThdVariant, raw.thdVariant},
        {&HardwareVersionInterface::setSmdVariant, raw.smdVariant},
        {&HardwareVersionInterface::setMinorVersion, raw.minorVersion},
        {&HardwareVersionInterface::setMajorVersion, raw.majorVersion},
    };
    for (const auto& part : parts) {
        ErrorCode handed = (value->*part.set)(part.part);
        if (handed.hasError()) {
            return handed.addError(storageFailed);
        }
    }
    return ErrorCode::ok;
}

ErrorCode Uid::getSerialNumber(SerialNumberInterface* value) const
{
    unsigned char raw[SerialNumberInterface::kSize] = {};
    // Passing the address of the array keeps its type: Member becomes unsigned char[16], which
    // matches the struct member and carries its size. A plain pointer to the first byte would not
    // compile.
    ErrorCode read = readValidMember(&UidStruct::serialNumber, &raw);
    return read.hasError() ? read : handedOver(value->setRaw(raw));
}

ErrorCode Uid::getMacAddress(MacAddressInterface* value) const
{
    UidStruct::MacAddress raw{};
    ErrorCode read = readValidMember(&UidStruct::macAddress, &raw);
    return read.hasError() ? read : handedOver(value->setRaw(raw.address));
}

ErrorCode Uid::setPartNumber(const PartNumberInterface* value)
{
    unsigned long long raw = 0;
    // The value is fetched before the storage is touched, so an object that cannot deliver it
    // leaves the stored number as it was.
    ErrorCode taken = value->getRaw(&raw);
    if (taken.hasError()) {
        return taken.addError(valueFailed);
    }
    ErrorCode written = accessor_.setMember(&UidStruct::partNumber, raw);
    if (written.hasError()) {
        return written.addError(storageFailed);
    }
    return ErrorCode::ok;
}

ErrorCode Uid::setHwVersion(const HardwareVersionInterface* value)
{
    // Forgotten before anything else, so even a call that fails halfway makes the next check read
    // the head again.
    validity_ = notChecked;
    // The reserved bytes are written as zeros.
    UidStruct::HwVersion raw{};
    using Getter = ErrorCode (HardwareVersionInterface::*)(unsigned char*) const;
    const struct
    {
        Getter get;
        unsigned char* part;
    } parts[] = {
        {&HardwareVersionInterface::getModdingVariant, &raw.moddingVariant},
        {&HardwareVersionInterface::getProductVariant, &raw.productVariant},
        {&HardwareVersionInterface::getThdVariant, &raw.thdVariant},
        {&HardwareVersionInterface::getSmdVariant, &raw.smdVariant},
        {&HardwareVersionInterface::getMinorVersion, &raw.minorVersion},
        {&HardwareVersionInterface::getMajorVersion, &raw.majorVersion},
    };
    // All six parts are gathered in memory and then written as one member; if the object fails to
    // give one of them, nothing has been written.
    for (const auto& part : parts) {
        ErrorCode taken = (value->*part.get)(part.part);
        if (taken.hasError()) {
            return taken.addError(storageFailed);
        }
    }
    ErrorCode written = accessor_.setMember(&UidStruct::hwVersion, raw);
    if (written.hasError()) {
        return written.addError(storageFailed);
    }
    return ErrorCode::ok;
}

ErrorCode Uid::setSerialNumber(const SerialNumberInterface* value)
{
    validity_ = notChecked;
    unsigned char raw[SerialNumberInterface::kSize] = {};
    ErrorCode taken = value->getRaw(raw);
    if (taken.hasError()) {
        return taken.addError(valueFailed);
    }
    // The full 16 bytes are written, so the NUL padding of a short serial also covers the tail of
    // a longer one stored before.
    ErrorCode written = accessor_.setMember(&UidStruct::serialNumber, raw);
    if (written.hasError()) {
        return written.addError(storageFailed);
    }
    return ErrorCode::ok;
}

ErrorCode Uid::setMacAddress(const MacAddressInterface* value)
{
    // The reserved bytes are written as zeros.
    UidStruct::MacAddress raw{};
    ErrorCode taken = value->getRaw(raw.address);
    if (taken.hasError()) {
        return taken.addError(valueFailed);
    }
    ErrorCode written = accessor_.setMember(&UidStruct::macAddress, raw);
    if (written.hasError()) {
        return written.addError(storageFailed);
    }
    validity_ = notChecked;
    return ErrorCode::ok;
}

Uid::OptionIterator Uid::optionIterator() const
{
    StorageValidity validity = notChecked;
    ErrorCode checked = checkUidValidity(&validity);
    // The access result is tested first: a failed check leaves validity at notChecked, which the
    // next line would report as an invalid record.
    Os::System::verify(!checked.hasError(), "Uid option storage access failed @ storage validate");
    Os::System::verify(validity == valid, "Uid option storage access failed, storage invalid");
    // A count that cannot be read gives an empty walk.
    unsigned char count = 0;
    if (accessor_.getMember(&UidStruct::optionCount, &count).hasError()) {
        count = 0;
    }
    // The count is passed by value, so a later change of the stored count does not reach a walk
    // that has already begun.
    return OptionIterator(optionArea_, count);
}

ErrorCode Uid::getOptionField(Option* option) const
{
    // Reports an unusable record as an error before optionIterator is reached, which would stop
    // the process instead.
    ErrorCode usable = requireValid();
    if (usable.hasError()) {
        return usable;
    }
    OptionIterator cursor = optionIterator();
    for (; cursor.current() != nullptr; cursor.step()) {
        if (cursor.getOptionId() == option->getOptionId()) {
            ErrorCode loaded = cursor.getOptionField(option);
            if (loaded.hasError()) {
                return loaded.addError(storageFailed);
            }
            return ErrorCode::ok;
        }
    }
    // Also the answer when the walk ended early at a corrupt header or the count could not be
    // read, since the cursor shows no option in these cases too.
    return ErrorCode(noSuchOption);
}

// Reads the headers itself instead of using an OptionIterator, whose null stands both for the end
// of the list and for a corrupt entry. Here the two must differ: the end is where a new option is
// appended, while a corrupt entry is an error, because the place behind it is unknown.
ErrorCode Uid::setOptionField(const Option* option)
{
    ErrorCode usable = requireValid();
    if (usable.hasError()) {
        return usable;
    }
    unsigned char count = 0;
    ErrorCode counted = accessor_.getMember(&UidStruct::optionCount, &count);
    if (counted.hasError()) {
        return counted.addError(storageFailed);
    }
    const uint32_t areaSize = optionArea_.getSize();
    uint32_t offset = 0;
    for (unsigned int i = 0; i < count; ++i) {
        Option::OptionHeader header{};
        ErrorCode read =
            optionArea_.read(offset, reinterpret_cast<uint8_t*>(&header), Option::kHeaderSize);
        if (read.hasError()) {
            return read.addError(storageFailed);
        }
        // Added in 64 bits so that the sum cannot wrap and pass the comparison below. A header at
        // offset 0 with 12 data bytes ends at 0 + 4 + 12 = 16, where the next header starts.
        const uint64_t end = uint64_t(offset) + Option::kHeaderSize + header.length;
        if (end > areaSize) {
            return ErrorCode(storageFailed);
        }
        if (header.length != 0 && header.id == option->getOptionId()) {
            // In place, within the stored length.
            RangeOffsetRandomAccessStorage headerWindow(&optionArea_, offset, Option::kHeaderSize);
            RangeOffsetRandomAccessStorage data(&optionArea_, offset + Option::kHeaderSize,
                                                header.length);
            Option::HeaderAccessor headerAccessor(&headerWindow);
            ErrorCode saved = option->save(&data, &headerAccessor);
            // Forgotten before the result is looked at, since a save that failed may already have
            // changed some bytes.
            validity_ = notChecked;
            if (saved.hasError()) {
                return saved.addError(storageFailed);
            }
            return ErrorCode::ok;
        }
        offset = static_cast<uint32_t>(end);
    }
    // Behind the last option; the count byte says where the list ends.
    if (count == UINT8_MAX || uint64_t(offset) + Option::kHeaderSize > areaSize) {
        // The count is a single byte: from 255 the increment below would wrap to 0 and hide the
        // whole list. The space test also keeps the data size below from going under zero: in an
        // area of 200 bytes, offset 196 passes with 0 data bytes left and 197 is refused.
        return ErrorCode(storageFailed);
    }
    RangeOffsetRandomAccessStorage headerWindow(&optionArea_, offset, Option::kHeaderSize);
    RangeOffsetRandomAccessStorage data(&optionArea_, offset + Option::kHeaderSize,
                                        areaSize - offset - Option::kHeaderSize);
    // A new option starts from a cleared header: an add-on entry keeps the
    // larger of the stored count and its own, which erased bytes would win.
    ErrorCode cleared = headerWindow.fill(0, 0, Option::kHeaderSize);
    if (cleared.hasError()) {
        return cleared.addError(storageFailed);
    }
    Option::HeaderAccessor headerAccessor(&headerWindow);
    ErrorCode saved = option->save(&data, &headerAccessor);
    validity_ = notChecked;
    if (saved.hasError()) {
        return saved.addError(storageFailed);
    }
    // Counted last: if clearing or saving fails, the old count still ends the list before the new
    // bytes, so a half-written entry is not walked.
    ErrorCode recounted =
        accessor_.setMember(&UidStruct::optionCount, static_cast<unsigned char>(count + 1));
    if (recounted.hasError()) {
        return recounted.addError(storageFailed);
    }
    return ErrorCode::ok;
}

}  // namespace Uid2

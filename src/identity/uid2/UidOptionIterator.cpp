/*
 * Walks a run of options that lie one behind the other in a storage area, each a header followed
 * by header_.length bytes of data. The constructor reads the first header, step() moves to the
 * next, and getOptionField() loads the current data into an option of the same id. All of them
 * rely on left_: once it is zero, because the count ran out or a header was unusable, current()
 * gives null.
 */
#include "identity/uid2/Uid.h"

namespace Uid2 {

namespace {
// What the cursor answers for a load or save of its own.
constexpr unsigned int kNotAnOption = 2;
}  // namespace

Uid::OptionIterator::OptionIterator(const RangeOffsetRandomAccessStorage& area, unsigned char count)
    : area_(area), left_(count)
{
    readHeader();
}

Uid::OptionIterator::~OptionIterator() = default;

bool Uid::OptionIterator::readHeader()
{
    // The 64-bit sum cannot wrap for a large offset. Data that ends exactly at the area's end is
    // still accepted.
    if (area_.read(offset_, reinterpret_cast<uint8_t*>(&header_), kHeaderSize).hasError() ||
        uint64_t(offset_) + kHeaderSize + header_.length > area_.getSize()) {
        left_ = 0;
        return false;
    }
    return left_ != 0;
}

Uid::OptionIterator* Uid::OptionIterator::current()
{
    return left_ != 0 ? this : nullptr;
}

bool Uid::OptionIterator::step()
{
    if (left_ == 0) {
        return false;
    }
    if (--left_ == 0) {
        return false;
    }
    // readHeader has checked that this stays inside the area.
    offset_ += kHeaderSize + header_.length;
    return readHeader();
}

unsigned char Uid::OptionIterator::getOptionId() const
{
    return header_.id;
}

unsigned char Uid::OptionIterator::getShortData() const
{
    return header_.shortData;
}

ErrorCode Uid::OptionIterator::load(RandomAccessStorageInterface*)
{
    return ErrorCode(kNotAnOption);
}

ErrorCode Uid::OptionIterator::save(RandomAccessStorageInterface*, HeaderAccessor*) const
{
    return ErrorCode(kNotAnOption);
}

ErrorCode Uid::OptionIterator::getOptionField(Option* option) const
{
    if (left_ == 0 || option->getOptionId() != header_.id) {
        return ErrorCode(noSuchOption);
    }
    // The window leaves out the header and ends with this option's data.
    RangeOffsetRandomAccessStorage data(&area_, offset_ + kHeaderSize, header_.length);
    ErrorCode loaded = option->load(&data);
    if (loaded.hasError()) {
        return loaded.addError(storageFailed);
    }
    return ErrorCode::ok;
}

}  // namespace Uid2

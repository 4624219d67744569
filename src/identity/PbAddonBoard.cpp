/*
 * Maps the add-on board interface onto a protobuf message: getters go through read(), setters
 * through message(). Text getters return pointers into the message's own strings, so a later
 * change to the field can invalidate them.
 */
#include "identity/PbAddonBoard.h"

#include <cassert>

namespace PbUid2 {

PbAddonBoard::PbAddonBoard(Brennix::Uid2::AddonBoard* wrapped) : PbValue(wrapped)
{
    // The setters below use message() without testing for null, so they rely on this condition.
    assert(wrapped != nullptr);
}

PbAddonBoard::~PbAddonBoard() = default;

PbAddonBoard& PbAddonBoard::operator=(const PbAddonBoard& other)
{
    copyFrom(other);
    return *this;
}

PbAddonBoard& PbAddonBoard::operator=(const PbAddonBoard* other)
{
    if (other != nullptr) {
        copyFrom(*other);
    }
    return *this;
}

PbHwVersion PbAddonBoard::getHwVersion() const
{
    // mutable_hwversion() creates the nested message when it is absent, so even this const getter
    // can change the board's message.
    return PbHwVersion(message()->mutable_hwversion());
}

void PbAddonBoard::setHwVersion(const PbHwVersion* version)
{
    if (version != nullptr) {
        // Assigning through the view writes the copy into this board's message; view itself is
        // only a temporary handle.
        PbHwVersion view(message()->mutable_hwversion());
        view = *version;
    }
}

bool PbAddonBoard::hasPartNumber() const
{
    return read().has_partnumber();
}

unsigned long long PbAddonBoard::getPartNumber() const
{
    return read().partnumber();
}

void PbAddonBoard::setPartNumber(unsigned long long partNumber)
{
    message()->set_partnumber(partNumber);
}

bool PbAddonBoard::hasSerialNumber() const
{
    return read().has_serialnumber();
}

const char* PbAddonBoard::getSerialNumber() const
{
    return read().serialnumber().c_str();
}

void PbAddonBoard::setSerialNumber(const char* serialNumber)
{
    if (serialNumber != nullptr) {
        message()->set_serialnumber(serialNumber);
    }
}

bool PbAddonBoard::hasBoardName() const
{
    return read().has_boardname();
}

const char* PbAddonBoard::getBoardName() const
{
    return read().boardname().c_str();
}

void PbAddonBoard::setBoardName(const char* name)
{
    if (name != nullptr) {
        message()->set_boardname(name);
    }
}

}  // namespace PbUid2

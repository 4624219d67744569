#pragma once

// A node that holds identity properties in numbered slots and can announce
// one of them again.
class UidPropertyOwnerInterface
{
public:
    UidPropertyOwnerInterface() = default;
    virtual ~UidPropertyOwnerInterface() = default;
    UidPropertyOwnerInterface(const UidPropertyOwnerInterface&) = delete;
    UidPropertyOwnerInterface& operator=(const UidPropertyOwnerInterface&) = delete;

    virtual void requestUidPropertyUpdate(unsigned char index) = 0;
};

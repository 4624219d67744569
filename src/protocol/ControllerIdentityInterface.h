#pragma once

#include <string>

// What the transports need to know of the controller's own identity: the
// USB gadget introduces itself with these two texts. The identity record's
// owner implements it and registers itself.
class ControllerIdentityInterface
{
public:
    virtual ~ControllerIdentityInterface() = default;

    virtual std::string getProductName() const = 0;
    // Read from the identity record at each call; empty when it is not valid.
    virtual std::string getSerialNumberAsString() const = 0;

    // The registered identity, null before the record is read. Tests set
    // and clear it.
    static ControllerIdentityInterface* instance;
};

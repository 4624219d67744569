#pragma once

#include "objecttree/Property.h"
#include "runtime/IpV4Address.h"

// An IPv4 address in dotted decimal text, 0.0.0.0 until set.
class PropertyIpV4 : public Property
{
public:
    explicit PropertyIpV4(const char* name);
    ~PropertyIpV4() override;

    // Exactly four decimal octets; anything else, or an address isValid
    // refuses, is 4 and keeps the old value.
    [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char* text,
                                                      unsigned int length) override;
    // 10 when the buffer cannot hold the text.
    [[nodiscard]] Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override;
    // Which addresses the property takes; every one here.
    virtual bool isValid(const IpV4Address& address);

    IpV4Address getAddress() const;
    // 4 when isValid refuses it; announced only when it differs.
    int setAddress(const IpV4Address& address);

private:
    IpV4Address address_;
};

#pragma once

#include "edid/EdidType.h"
#include "objecttree/Property.h"

#include <vector>

// "EdidStatus": which EDID (kind and 0-based slot) each input port
// emulates, shown as one id per port joined by ";" ("F48;U1;...;F48").
// Every operation holds the property lock.
class EdidStatus : public Property
{
public:
    struct Entry
    {
        EdidType::Type type;
        unsigned index;
    };

    EdidStatus(unsigned portCount, EdidType::Type type, unsigned index);
    ~EdidStatus() override;

    unsigned getPortCount() const { return static_cast<unsigned>(entries_.size()); }
    // Outputs untouched for a port beyond the count.
    void getEdidStatus(unsigned port, EdidType::Type* type, unsigned* index) const;
    // Memory only; a port beyond the count is ignored.
    void setEdidStatus(EdidType::Type type, unsigned index, unsigned port);
    // The same, then stored and announced (requestUpdate).
    void setEdidStatusWithUpdate(EdidType::Type type, unsigned index, unsigned port);

    // Reads a stored text. An item that is no id, an unknown letter, and
    // every port the text has no item for get the default EDID, so a short
    // or damaged text never fails the boot; factory numbers beyond the
    // catalogue's last one read as the default too. 4 only for no text.
    [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char* text,
                                                      unsigned int length) override;
    // 10 when size cannot hold the whole text.
    [[nodiscard]] Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override;
    // How many ports the last read gave the default for want of a
    // readable item.
    unsigned getFallbackCount() const;

private:
    std::vector<Entry> entries_;
    const Entry default_;
    unsigned fallbacks_ = 0;
};

#pragma once

#include "objecttree/Property.h"

#include <vector>

// A byte string, shown as two upper-case hexadecimal digits per byte
// (EDID data and the like).
class PropertyBinary : public Property
{
public:
    // The most bytes a SET may carry.
    static constexpr unsigned int kMaxSetLength = 2048;

    explicit PropertyBinary(const char* name);
    ~PropertyBinary() override;

    [[nodiscard]] virtual Bx3ErrorCodes_t setValue(const unsigned char* data, unsigned int length);
    // *length is the room in buffer on entry and the number of bytes given
    // back on return. A null buffer asks for the stored length only.
    [[nodiscard]] virtual Bx3ErrorCodes_t getValue(unsigned char* buffer, unsigned int* length);

    // The hexadecimal text ends at its terminator or after length
    // characters, whichever comes first: callers pass their buffer size.
    // An odd digit count or a pair that is no byte gives 4, more than
    // kMaxSetLength bytes 10.
    [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char* text,
                                                      unsigned int length) override;
    // 10 when size cannot hold the whole text; readers that size the buffer
    // from getValueTextSize always can.
    [[nodiscard]] Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override;
    unsigned int getValueTextSize() override;

    // -1 for a pair that is not a byte.
    static int hexToData(const char* pair, unsigned char* byte);
    static void dataToHex(unsigned char byte, char* out);

private:
    unsigned int getStoredLength();

    std::vector<unsigned char> data_;
};

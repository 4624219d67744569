/*
 * Cuts text to a caller's buffer and formats bytes as hexadecimal.
 */
#include "identity/uid2/TextOutput.h"

#include <cstring>

// Last: it retires <cassert>'s assert macro.
#include "runtime/OsSystem.h"

namespace Uid2 {

void writeText(char* buffer, unsigned int size, const std::string& text)
{
    // Tested before the size, so a null buffer stops the process even with size 0.
    Os::System::verify(buffer != nullptr, "buffer NULL pointer");
    if (size == 0) {
        return;
    }
    // One byte is kept for the terminator: 9 characters into a buffer of 5 copy 4.
    const size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

std::string lowercaseHex(const unsigned char* bytes, unsigned int count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * count);
    for (unsigned int i = 0; i < count; ++i) {
        // High nibble first: 0x3A becomes "3a".
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace Uid2

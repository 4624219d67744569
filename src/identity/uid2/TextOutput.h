#pragma once

#include <string>

namespace Uid2 {

// The text forms of the record's values are written into a caller's buffer
// and cut to its size: at most size - 1 characters and a terminator (nothing
// at all for size 0). A null buffer is a programming error and stops the
// process ("buffer NULL pointer").
void writeText(char* buffer, unsigned int size, const std::string& text);

// Two lowercase hexadecimal digits per byte.
std::string lowercaseHex(const unsigned char* bytes, unsigned int count);

}  // namespace Uid2

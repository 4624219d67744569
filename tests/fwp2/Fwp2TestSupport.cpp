/*
 * Strips the varint prefix from a datagram by looking for the first byte whose top bit is clear,
 * which ends the prefix.
 */
#include "Fwp2TestSupport.h"

namespace fwp2_test {

std::string requestBody(const std::string& datagram)
{
    for (std::size_t i = 0; i < datagram.size(); ++i) {
        // For "02 22 00" the first byte already has its top bit clear, so the body is "22 00". In
        // "80 01 22" the prefix takes two bytes.
        if ((static_cast<unsigned char>(datagram[i]) & 0x80) == 0) {
            return datagram.substr(i + 1);
        }
    }
    return std::string();
}

}  // namespace fwp2_test

// Arbitrary bytes as a device-updater reply datagram, walked through the
// reply object and its views. An empty reply is fine; a crash, a leak or a
// failed check stops the run.

#include "Fwp2FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string failure =
        checkFwp2Datagram(std::string(reinterpret_cast<const char*>(data), size));
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::abort();
    }
    return 0;
}

// Arbitrary bytes as a UID2 identity record, a firmware version and a
// package version, walked through their value classes. A refused parse is
// fine; a crash, a leak or a failed check stops the run.

#include "Uid2FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string failure =
        checkUid2Input(std::string(reinterpret_cast<const char*>(data), size));
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::abort();
    }
    return 0;
}

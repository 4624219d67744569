// Arbitrary bytes as BX3 request lines against the protocol test tree. Bad
// input must only ever give an error line; anything else stops the run.

#include "Bx3TestTree.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built once: building and tearing down the tree cost as much as the
    // input itself. The runner puts it back as built after each input.
    static Bx3InputRunner runner;
    const std::string failure = runner.run(reinterpret_cast<const char*>(data), size);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::abort();
    }
    return 0;
}

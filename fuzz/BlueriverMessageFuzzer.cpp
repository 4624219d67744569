// Arbitrary bytes as the AV-over-IP control server's messages to the API
// client. Bad input must only ever be logged and dropped; a crash or a
// sanitizer report stops the run.

#include "BlueriverInput.h"
#include "FuzzSandbox.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The client logs every bad message.
    enterFuzzSandbox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    runBlueriverInput(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}

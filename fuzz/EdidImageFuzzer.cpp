// Arbitrary bytes as a 384-byte EDID image (cut or zero-padded) through
// every EDID view, reading and writing. The image lies in a buffer of
// exactly 384 bytes, so the sanitizer stops any view that reads or writes
// past it; the shared zero bytes of failed look-ups must stay zero.

#include "EdidViewExerciser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<unsigned char[]> image(new unsigned char[EdidViewExerciser::kImageSize]());
    std::memcpy(image.get(), data, std::min<std::size_t>(size, EdidViewExerciser::kImageSize));
    const std::string failure = EdidViewExerciser::run(image.get());
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::abort();
    }
    return 0;
}

#pragma once

// Runs every EDID view over one 384-byte image, as the daemon's readers and
// writers would on an image that came from a board or a user: all look-ups,
// walks and getters first, then setters on whatever the look-ups found
// (failed look-ups included). Used by the tests and the fuzz target, which
// is why nothing here uses gtest.

#include <string>

namespace EdidViewExerciser {

constexpr unsigned kImageSize = 384;

// Reads and writes through the views of the image in place. Returns "" or
// what went wrong (the shared zero bytes of failed look-ups changed).
std::string run(unsigned char* image);

}  // namespace EdidViewExerciser

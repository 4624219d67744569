#pragma once

#include "edid/Edid.h"

// The capability list of an image ("HDMI;YUV444;YUV422;8CH_AUD;"): its
// interface, colour spaces, colour depths, audio channels, HDR and 3D, each
// word followed by a semicolon. Stateless.
class EdidFeatureList
{
public:
    // False, with an empty text, for an image whose header or checksum is
    // wrong. A list longer than size ends with as much of the last word as
    // fitted and a zero.
    static bool generate(Edid edid, char* out, unsigned size);
    // Writes "word;" at the cursor within room (snprintf semantics). A word
    // that fits moves the cursor on; one that does not uses up the room, so
    // every later word is dropped. Gives the length the word needed.
    static unsigned addString(const char* word, char** cursor, unsigned* room);
};

#pragma once

#include "runtime/String.h"

#include <list>

// Like strtok, but consecutive delimiters give empty tokens. A non-null text
// starts a split, null continues it; the rest after the last delimiter is
// never returned. The position is kept per thread, so splits on different
// threads do not disturb each other.
char* strtokconsecutive(char* text, const char* delimiters);

// Case-insensitive comparison; stops at the first difference or at the end
// of a. Returns the difference of the lower-cased characters.
int stricmp(const char* a, const char* b);

// A copy in a new[] array, to be freed with delete[].
char* strdupUsingNew(const char* text);

// Cuts the text at each delimiter (kept at the end of its piece when
// keepDelimiter is set). An empty piece ends the cutting and the whole rest,
// delimiter included, becomes the last piece: "a,,b" gives "a" and ",b".
std::list<String> explodeString(String text, char delimiter, bool keepDelimiter = false);

#pragma once

// Feeds arbitrary bytes, as a board might send them, through the response
// buffer and every answer parser; shared by the fuzz target and the suite
// (which is why nothing here uses gtest).

#include <string>

// An empty text when every bound held, else what went wrong. The first
// byte picks the chunk size, so that lines are cut at every place.
std::string runBoardLinkInput(const std::string& bytes);

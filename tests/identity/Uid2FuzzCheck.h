#pragma once

#include <string>

// Parses arbitrary bytes as a Uid2, a FirmwareVersion and a PackageVersion
// and walks each through its value class. "" when all held; otherwise what
// went wrong. Shared by the fuzz target and the replay of its inputs.
std::string checkUid2Input(const std::string& bytes);

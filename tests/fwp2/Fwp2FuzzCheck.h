#pragma once

#include <string>

// Decodes arbitrary bytes as a reply datagram and walks what the decoder
// kept through the reply's has and get operations and views; a reply that
// holds a result must survive encoding and decoding again. "" when all
// held; otherwise what went wrong. Shared by the fuzz target and the replay
// of its inputs.
std::string checkFwp2Datagram(const std::string& bytes);

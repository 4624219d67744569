#pragma once

#include <memory>
#include <string>

class Bx3Node;
class PropertyText;

namespace Uid2 {

// The identity nodes show their values as read-only texts of at most 64
// characters, set once when the node is made.
constexpr unsigned int kIdentityTextLength = 64;

// Adds such a text to the node; the manual must outlive it (a literal).
std::shared_ptr<PropertyText> addIdentityText(Bx3Node& node, const char* name, const char* manual,
                                              const std::string& value);

}  // namespace Uid2

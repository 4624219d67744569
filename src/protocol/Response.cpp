#include "protocol/Response.h"

namespace {
// Replies are assembled in blocks of this size; one block holds most of them.
constexpr unsigned short kResponseBlockSize = 2048;
}  // namespace

Response::Response() : response("", kResponseBlockSize) {}

Response::Response(const char* text) : response(text, kResponseBlockSize) {}

Response::~Response() = default;

#include "protocol/Response.h"

namespace {
// Replies are assembled in blocks of this size; one block holds most of them.
constexpr unsigned short kResponseBlockSize = 2048;
}  // namespace

Response::Response() : response_("", kResponseBlockSize) {}

Response::Response(const char* text) : response_(text, kResponseBlockSize) {}

Response::Response(const char* text, unsigned short blockSize) : response_(text, blockSize) {}

Response::~Response() = default;

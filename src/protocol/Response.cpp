#include "protocol/Response.h"

namespace {
// Replies are assembled in blocks of this size; one block holds most of them.
constexpr unsigned short kBlockSize = 2048;
}  // namespace

Response::Response() : response_("", kBlockSize) {}

Response::Response(const char* text) : response_(text, kBlockSize) {}

Response::Response(const char* text, unsigned short blockSize) : response_(text, blockSize) {}

Response::~Response() = default;

#include "protocol/CommandBufferInterface.h"

namespace {
// Grown in large steps: a line usually arrives in one or two chunks.
constexpr unsigned short kPendingBlockSize = 256;
}  // namespace

CommandBufferInterface::CommandBufferInterface() : pending("", kPendingBlockSize) {}

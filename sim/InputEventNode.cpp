/*
 * A relayed node that lets through only whole input records and logs each one decoded.
 * openDescriptor adjusts the descriptor the base class opened, and admit decides on each chunk.
 */
#include "sim/InputEventNode.h"

#include "runtime/hw/InputEventRecord.h"

#include <fcntl.h>

namespace sim {

using bxr::InputEventRecord;

InputEventNode::~InputEventNode()
{
    stop();
}

std::string InputEventNode::pathOf(const std::string& name)
{
    return "/dev/input/" + name;
}

int InputEventNode::openDescriptor()
{
    const int fd = RelayedDeviceNode::openDescriptor();
    if (fd >= 0) {
        // The present flags are read first so that O_NONBLOCK is added without dropping the
        // others.
        const int flags = ::fcntl(fd, F_GETFL);
        (void)::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    return fd;
}

bool InputEventNode::admit(const uint8_t* data, size_t size, size_t length, const char* direction)
{
    (void)direction;
    const std::string prefix = kind() + " " + getPath();
    // A chunk whose two sizes differ is refused, as is an empty one. With 16-byte records, 48
    // bytes pass as three records, 24 are dropped, and 1024 is the most accepted.
    if (length == 0 || length != size || length % InputEventRecord::kSize != 0 ||
        length > kMaxRecords * InputEventRecord::kSize) {
        log().append(prefix + " dropped " + std::to_string(length) + " bytes");
        return false;
    }
    // The checks above make size a multiple of the record size, so decode never starts on a
    // partial record.
    for (size_t offset = 0; offset < size; offset += InputEventRecord::kSize) {
        log().append(prefix + " " + InputEventRecord::decode(data + offset).describe());
    }
    return true;
}

}  // namespace sim

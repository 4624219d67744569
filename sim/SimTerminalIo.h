#pragma once

#include "runtime/hw/TerminalIo.h"
#include "sim/Faults.h"

#include <memory>
#include <mutex>
#include <vector>

namespace sim {

class SerialLineNode;

// The terminal driver of the simulated serial lines: it keeps and logs the
// settings the program gives a line (which a pseudo-terminal could not keep:
// it forces 8 data bits without parity). Descriptors of anything else go to
// the kernel. A fault at the line's path ("error", "timeout", "nack") makes
// setting the line fail with EIO.
class SimTerminalIo : public bxr::TerminalIo
{
public:
    explicit SimTerminalIo(Faults& faults);

    void addLine(std::shared_ptr<SerialLineNode> line);

    int getAttributes(int fd, termios* attributes) override;
    int setAttributes(int fd, const termios* attributes) override;
    int flush(int fd, int queue) override;

private:
    std::shared_ptr<SerialLineNode> lineOf(int fd);

    Faults& faults_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<SerialLineNode>> lines_;
};

}  // namespace sim

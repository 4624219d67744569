#pragma once

#include "runtime/hw/DeviceIo.h"
#include "sim/DeviceNode.h"
#include "sim/Faults.h"
#include "sim/TransactionLog.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace sim {

// The device-file door of the simulated platform. Nodes are registered by the
// path the daemon names ("/dev/zarngpio"); an open of that path under the
// system root reaches the model, through a harmless real descriptor (an
// eventfd) so that nothing that slips past the door can touch a device. Other
// paths go to the kernel door, which refuses every host device node.
//
// Log line per ioctl of a model that does not log itself:
// "ioctl /dev/zarngpio 40047A01 = 7" (by value) or "ioctl /dev/zarngpio
// 80047A02 55 00 00 00" (the bytes behind the pointer after the call).
// A node with a descriptor of its own (a serial line) hands that out instead,
// and the kernel door serves it from then on.
// Faults at the node path: "missing" (ENOENT on open), "error" (EIO),
// "timeout" (ETIMEDOUT), "nack" (EREMOTEIO) for each ioctl.
class SimDeviceIo : public bxr::DeviceIo
{
public:
    SimDeviceIo(Faults& faults, TransactionLog& log);
    ~SimDeviceIo() override;

    void addNode(const std::string& systemPath, std::shared_ptr<DeviceNode> node);
    // The model at the path, or null.
    std::shared_ptr<DeviceNode> findNode(const std::string& systemPath);

    int open(const char* path, int flags) override;
    int close(int fd) override;
    ssize_t read(int fd, void* buffer, size_t length) override;
    ssize_t write(int fd, const void* data, size_t length) override;
    int ioctlValue(int fd, unsigned long request, unsigned long value) override;
    int ioctlPointer(int fd, unsigned long request, void* argument) override;

private:
    struct Open
    {
        std::string path;
        std::shared_ptr<DeviceNode> node;
    };
    bool find(int fd, Open* open);
    bool failed(const std::string& path);

    Faults& faults_;
    TransactionLog& log_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<DeviceNode>> nodes_;
    std::map<int, Open> open_;
};

}  // namespace sim

#include "sim/PanelInputDevices.h"

#include "runtime/SystemRoot.h"
#include "runtime/hw/DeviceIo.h"

#include <sys/stat.h>

namespace sim {

namespace {
// The daemon lays the sandbox out; a panel started first makes the folder.
std::string logPathIn(const std::string& root)
{
    ::mkdir(root.c_str(), 0755);
    ::mkdir((root + "/sim").c_str(), 0755);
    return root + "/sim/transactions.log";
}
}  // namespace

PanelInputDevices::PanelInputDevices(const std::string& root)
    // The daemon's chassis rotates the log; the panel's devices follow it.
    : root_(root), log_(logPathIn(root), 0), deviceIo_(faults_, log_)
{}

PanelInputDevices::~PanelInputDevices()
{
    bxr::DeviceIo::install(nullptr);
    for (const auto& node : nodes_) {
        node->stop();
    }
}

std::string PanelInputDevices::socketPath(const std::string& root, const std::string& name)
{
    return root + "/sim/" + name + ".sock";
}

bool PanelInputDevices::start()
{
    bxr::SystemRoot::set(root_);
    for (const char* name : kNames) {
        auto node = std::make_shared<InputEventNode>(InputEventNode::pathOf(name), log_);
        if (!node->start(socketPath(root_, name))) {
            return false;
        }
        deviceIo_.addNode(node->getPath(), node);
        nodes_.push_back(node);
    }
    bxr::DeviceIo::install(&deviceIo_);
    return true;
}

}  // namespace sim

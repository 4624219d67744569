#pragma once

#include "avoverip/AvxPort.h"
#include "avoverip/AvxPortNode.h"
#include "avoverip/DeviceId.h"
#include "avoverip/VyrAudioEmbedder.h"
#include "objecttree/NodePath.h"
#include "runtime/BxrLogger.h"

#include <memory>
#include <string>

class MountedDevice;

namespace bxr {

// One output of an extender board: its AVX port (kept registered while the
// output exists), its "AVXPORT<n>" node under /SYS/<board>, its audio
// embedder, and the chip's audio presence reported back to the board.
class VyrOutputPort
{
public:
    // The board's text for the chip's audio presence.
    static constexpr const char* kAudioPresentProperty = "InputEmbeddedAudioPresent";
    static constexpr const char* kAudioPresentText = "T";
    static constexpr const char* kAudioAbsentText = "F";

    // The device is the board's and outlives the port.
    VyrOutputPort(MountedDevice* device, const NodePath& avxNodePath, const blueriver::DeviceId& id,
                  int portId, const std::string& boardId,
                  std::shared_ptr<blueriver::AvxPort> avxPort,
                  VyrAudioEmbedder::SetAudioSourceCallback setAudioSource,
                  VyrAudioEmbedder::RemoveAudioCallback removeAudio);
    virtual ~VyrOutputPort();
    VyrOutputPort(const VyrOutputPort&) = delete;
    VyrOutputPort& operator=(const VyrOutputPort&) = delete;

    const std::shared_ptr<blueriver::AvxPort>& getAvxPort() const { return avxPort_; }
    const blueriver::DeviceId& getDeviceId() const { return deviceId_; }
    const NodePath& getAvxNodePath() const { return avxNodePath_; }
    const std::string& getAvxNodePathText() const { return avxNodePathText_; }
    VyrAudioEmbedder& getVyrAudioEmbedder() { return embedder_; }
    int getPortId() const { return portId_; }
    const std::shared_ptr<blueriver::AvxPortNode>& getPortNode() const { return portNode_; }

    // On the thread that changed the port's audio presence.
    void audioPresentChanged(bool present);

private:
    MountedDevice* device_;
    NodePath avxNodePath_;
    std::string avxNodePathText_;
    std::shared_ptr<blueriver::AvxPort> avxPort_;
    // Goes before the port, whose value it observes.
    VyrAudioEmbedder embedder_;
    blueriver::DeviceId deviceId_;
    int portId_;
    std::string boardId_;
    std::shared_ptr<blueriver::AvxPortNode> portNode_;
    std::string name_;
    Log::Logger logger_;
};

}  // namespace bxr

#include "avoverip/VyrOutputPort.h"

#include "app/SystemNode.h"
#include "app/ZarnNodeStructure.h"
#include "boards/BoardHelper.h"
#include "boards/MountedDevice.h"

#include <mutex>
#include <utility>

namespace bxr {

constexpr const char* VyrOutputPort::kAudioPresentProperty;
constexpr const char* VyrOutputPort::kAudioPresentText;
constexpr const char* VyrOutputPort::kAudioAbsentText;

namespace {

std::shared_ptr<Bx3Node> boardNode(const std::string& boardId)
{
    ZarnNodeStructure* skeleton = ZarnNodeStructure::getInstance();
    const std::shared_ptr<SystemNode> system = skeleton->getSystemNode();
    return system ? system->getChildNode(boardId.c_str()) : nullptr;
}

std::string pathText(const NodePath& path)
{
    const std::string text = path.getPathFrom(0).data();
    return !text.empty() && text[0] == '/' ? text : "/" + text;
}

}  // namespace

VyrOutputPort::VyrOutputPort(MountedDevice* device, const NodePath& avxNodePath,
                             const blueriver::DeviceId& id, int portId, const std::string& boardId,
                             std::shared_ptr<blueriver::AvxPort> avxPort,
                             VyrAudioEmbedder::SetAudioSourceCallback setAudioSource,
                             VyrAudioEmbedder::RemoveAudioCallback removeAudio)
    : device_(device),
      avxNodePath_(avxNodePath),
      avxNodePathText_(pathText(avxNodePath)),
      avxPort_(std::move(avxPort)),
      embedder_(&avxPort_->remoteConnected, portId, std::move(setAudioSource),
                std::move(removeAudio)),
      deviceId_(id),
      portId_(portId),
      boardId_(boardId),
      name_("VyrOutputPort_" + std::to_string(portId)),
      logger_(name_.c_str())
{
    logger_.debug("VyrOutputPort created with %s %s %s %d", boardId_, avxNodePathText_,
                  deviceId_.toString(), portId_);
    {
        // The port pulls its settings as soon as it is watched, so the
        // chip's audio may be known already: told here under the value's
        // lock, so that no change comes in between or overtakes it.
        std::lock_guard<RecursiveMutex> guard(avxPort_->audioPresent);
        avxPort_->audioPresent.addDelegate<VyrOutputPort, &VyrOutputPort::audioPresentChanged>(
            this);
        if (avxPort_->audioPresent.get()) {
            audioPresentChanged(true);
        }
    }
    const std::shared_ptr<Bx3Node> parent = boardNode(boardId_);
    if (!parent) {
        logger_.error("Can not add avx debug child node [%s] to %s node", deviceId_.toString(),
                      "/" + boardId_);
        return;
    }
    const unsigned number =
        BoardHelper::calculateBoardPortIndex(LAYER_VIDEO, static_cast<unsigned short>(portId_)) +
        1U;
    portNode_ =
        std::make_shared<blueriver::AvxPortNode>(avxPort_, "AVXPORT" + std::to_string(number));
    parent->addChildNode(portNode_);
}

VyrOutputPort::~VyrOutputPort()
{
    logger_.debug("VyrOutputPort deleted with %s %s %s %d", boardId_, avxNodePathText_,
                  deviceId_.toString(), portId_);
    // Waits for a report that is running on another thread.
    avxPort_->audioPresent.removeDelegate<VyrOutputPort, &VyrOutputPort::audioPresentChanged>(this);
    const std::shared_ptr<Bx3Node> parent = boardNode(boardId_);
    if (parent && portNode_) {
        parent->removeChildNode(portNode_);
    } else {
        logger_.error("Can not remove avx debug child node [%s] from %s node", deviceId_.toString(),
                      "/" + boardId_);
    }
    // A command still outstanding may hold the node a little longer; the
    // embedder goes next, then the last holder here releases the port.
    portNode_.reset();
}

void VyrOutputPort::audioPresentChanged(bool present)
{
    logger_.debug("AudioPresent info for deviceId [%s] audioPresent [%d] ", deviceId_.toString(),
                  present ? 1 : 0);
    // The answer says nothing we act on.
    device_->sendCallbackCommand(SET_PROPERTY, avxNodePathText_, String(kAudioPresentProperty),
                                 String(present ? kAudioPresentText : kAudioAbsentText),
                                 [](MountedDevice::BoardCommandBase*) {});
}

}  // namespace bxr

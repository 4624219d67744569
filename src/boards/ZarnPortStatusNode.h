#pragma once

#include "boards/BoardPortStatusNodeInterface.h"
#include "boards/CachedMountedNode.h"
#include "routing/LayerType.h"
#include "routing/PortType.h"

#include <memory>
#include <string>

class Board;
class LogicalPort;
class PropertyBool;
class PropertyText;
class SymlinkProperty;

// The XP status node of one port (/MEDIA/XP/VIDEO/O9): while the port's
// board is initialised it holds a copy of every property of the board's
// status node of the port and follows its changes; otherwise only its own
// three: "PortActive", "ReferredPortPath" and, on audio outputs, the
// board's "AudioSource" of the port.
//
// The board calls it on its manager's and its link reader's threads; it
// holds the node only weakly, so a node the tree lets go is never called.
class ZarnPortStatusNode : public CachedMountedNode, public BoardPortStatusNodeInterface
{
public:
    // "SYS/LS4/MNT/MEDIA/STATUS/AUDIO/O16" fits.
    static constexpr unsigned int kReferredPortPathLength = 64;

    // Made and bound to its board; the caller shares the node.
    static std::shared_ptr<ZarnPortStatusNode> create(const char* name, LogicalPort* port);

    ZarnPortStatusNode(const char* name, LogicalPort* port);
    ~ZarnPortStatusNode() override;

    // The board's de-initialisation before it initialises again; the
    // copies keep their last values until the next activation.
    void deinit() override;
    void handlePortActiveChange(bool active) override;

    static MountedDevice* getMountedDevice(LogicalPort* port);
    // The board's status node of the port: "/MEDIA/STATUS/VIDEO/O1".
    static std::string calculatePostFix(LogicalPort* port);

private:
    static Board* boardOf(LogicalPort* port);
    void initLocalProperties();

    Board* board_;  // not owned; null past the frame's boards
    std::shared_ptr<PropertyBool> portActive_;
    std::shared_ptr<PropertyText> referredPortPath_;
    std::shared_ptr<SymlinkProperty> audioSource_;
    const std::string name_;
    const std::string statusPath_;
    LayerType_t layer_ = LAYER_NONE;
    PortType type_ = PORT_OUTPUT;
};

#pragma once

#include "boards/MountedDevice.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/NodePath.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

class PropertyText;

// A local node holding copies of the properties of one remote node, kept
// current by subscription: local clients read them without a board round
// trip and see their changes as ordinary CHG notifications. Every copy is a
// text of at most kCopyLength characters, read-only where the board's
// property is.
//
// The tree owns the copies (shared); the owner removes them with
// removeCopies before the next init. Properties of the node's own (a
// symlink of the owner) keep their name: a remote property of the same
// name is not copied.
class CachedMountedNode : public Bx3Node, public MountedDevice::SubscriptionListenerBase
{
public:
    static constexpr unsigned int kCopyLength = 64;

    // Resolves the remote proxy at once; no board traffic.
    CachedMountedNode(const char* name, MountedDevice* device, const char* remotePath);
    // Unsubscribes: a node that is gone hears no further change.
    ~CachedMountedNode() override;

    // One GET of the remote properties, a copy of each, then the
    // subscription. False (nothing added, nothing subscribed) when the
    // board does not answer or answers an error.
    [[nodiscard]] bool init();
    // Stops following the board; the copies keep their last values.
    void deinit();
    // Removes every copy init made.
    void removeCopies();

    void onPropertyChange(const std::string& path, const std::string& property,
                          const std::string& value, MountedDevice* device) override;

    MountedDevice* getDevice() const { return device_; }
    const NodePath& getRemotePath() const { return remotePath_; }

private:
    MountedDevice* device_;  // not owned
    std::shared_ptr<Bx3Node> remote_;
    const NodePath remotePath_;
    const std::string remotePathText_;
    // The copies by name; init and removal on the board manager's thread,
    // changes on the link reader's.
    std::mutex copiesMutex_;
    std::map<std::string, std::weak_ptr<PropertyText>> copies_;
};

#pragma once

#include "boards/VirtualNode.h"
#include "objecttree/NodePath.h"
#include "runtime/String.h"

#include <memory>
#include <mutex>
#include <vector>

class BoardCommand;
class Bx3CommandSenderInterface;
class Bx3ResponseParser;
class ChildNodeNameList;

// The virtual nodes a board publishes, per board link. The discovery that
// fills the list (initVirtualNodes, one step per call) is never started by
// the daemon, so the list stays empty: no path has virtual children and
// every notification is an ordinary one.
class VirtualNodeHandler
{
public:
    VirtualNodeHandler(Bx3CommandSenderInterface* sender, Bx3ResponseParser* parser);
    virtual ~VirtualNodeHandler();
    VirtualNodeHandler(const VirtualNodeHandler&) = delete;
    VirtualNodeHandler& operator=(const VirtualNodeHandler&) = delete;

    // A parent at exactly that path has a child of that name.
    bool isVirtualChildNode(const NodePath* path, const String& name) const;
    // The child's real path becomes the value split at "/"; an unknown
    // parent or child changes nothing.
    void handleVirtualNodeParentChange(const String& parentPath, const String& childName,
                                       const String& value);
    // Appends the names of the virtual children of the node at the path.
    void getVirtualChildNodes(const NodePath& path, ChildNodeNameList* list) const;

    // One step of the discovery; true once it is complete.
    bool initVirtualNodes();
    void clearVirtualNodes();
    // -1 for a path that is no parent.
    int getNumberOfVirtualChildNodes(const NodePath& path) const;
    // Rewrites a path through a virtual child into the board's real path;
    // false for a child without a real path (the path is left as it is).
    bool translateVirtualToRealNodePath(NodePath* path) const;
    bool hasVirtualNodes() const;

private:
    void queryVirtualNodeParents();
    bool parseVirtualNodeParents();
    bool stepThroughParents();
    void handleVirtualChildren(std::size_t index);
    const VirtualNodeParent* findParent(const NodePath& path) const;

    Bx3CommandSenderInterface* sender_;  // not owned
    Bx3ResponseParser* parser_;          // not owned
    bool hasVirtualNodes_ = false;
    unsigned int step_ = 0;
    // Guards the parents: the reader thread changes them, request threads read.
    mutable std::mutex mutex_;
    std::vector<VirtualNodeParent> parents_;
    std::unique_ptr<BoardCommand> discoveryCommand_;
    std::unique_ptr<BoardCommand> openCommand_;
    std::unique_ptr<BoardCommand> readCommand_;
};

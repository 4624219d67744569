#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/NodePath.h"
#include "runtime/Bx3ErrorCodes.h"
#include "runtime/String.h"

#include <memory>
#include <vector>

class ChildNodeNameList;
class Method;
class MethodNameList;
class NotificationGeneratorInterface;
class Property;
class PropertyDescriptorList;

// The process-wide door through which requests reach the tree by path: a
// walk from the root, then one operation on the node found. Every request
// holds the node it found for the time of the call, so a node removed
// meanwhile stays valid until the call returns. The facade has no lock; the
// nodes guard themselves. The caller's path is the walk's cursor and is at
// 0 again when a call returns.
class NodeStructure
{
public:
    static NodeStructure* getInstance();

    // The root is not owned: the node skeleton keeps it alive. Registered at
    // start-up before any protocol server runs.
    void setRootNode(Bx3Node* root);
    // Shares the root's ownership instead (tests, short-lived trees).
    void setRootNode(const std::shared_ptr<Bx3Node>& root);
    void resetRootNode();
    std::shared_ptr<Bx3Node> getRootNodePointer() const;
    // The generator the tree queues its notifications in.
    NotificationGeneratorInterface* getNotifyInterface() const;

    // Fewer than two elements name nothing; "/" is the root.
    std::shared_ptr<Bx3Node> getNode(const NodePath& path) const;
    std::shared_ptr<Property> getProperty(const NodePath& path, const char* name) const;
    std::shared_ptr<Method> getMethod(const NodePath& path, const char* name) const;

    // Each answers 2 when the path names no node, else the node's code.
    [[nodiscard]] Bx3ErrorCodes_t getManual(ManualType type, const NodePath& path, const char* name,
                                            String& text);
    [[nodiscard]] Bx3ErrorCodes_t getChildNodes(const NodePath& path, ChildNodeNameList* list,
                                                bool includeHidden);
    [[nodiscard]] Bx3ErrorCodes_t getProperty(const NodePath& path, const char* name,
                                              PropertyDescriptorList* list);
    [[nodiscard]] Bx3ErrorCodes_t getAll(const NodePath& path, ChildNodeNameList* children,
                                         PropertyDescriptorList* properties,
                                         MethodNameList* methods, bool includeHidden);
    [[nodiscard]] Bx3ErrorCodes_t getAllPropertiesAndMethods(const NodePath& path,
                                                             PropertyDescriptorList* properties,
                                                             MethodNameList* methods);
    [[nodiscard]] Bx3ErrorCodes_t getProperties(const NodePath& path, PropertyDescriptorList* list);
    [[nodiscard]] Bx3ErrorCodes_t getMethods(const NodePath& path, MethodNameList* list);
    [[nodiscard]] Bx3ErrorCodes_t setPropertyValue(const NodePath& path, const char* name,
                                                   char* value, unsigned int len);
    [[nodiscard]] Bx3ErrorCodes_t callMethod(const NodePath& path, const char* name,
                                             const char* arguments, char* result, unsigned int len);
    // A last element "*" opens or closes every visible child of the node
    // before it instead; "//*" is a syntax error.
    [[nodiscard]] Bx3ErrorCodes_t openNode(const NodePath& path);
    [[nodiscard]] Bx3ErrorCodes_t closeNode(const NodePath& path);
    // The nodes an OPEN or CLOSE of the path concerns (the node, or every
    // visible child for a path ending in "*"), without opening them; the
    // code OPEN answers when the path names nothing (2) or is "//*" (1).
    [[nodiscard]] Bx3ErrorCodes_t findSubscribedNodes(const NodePath& path,
                                                      std::vector<std::shared_ptr<Bx3Node>>& nodes);

    [[nodiscard]] Bx3ErrorCodes_t checkPropertyExists(const NodePath& path, const char* name);
    // The copying forms cut the text to fit the buffer, terminator included.
    [[nodiscard]] Bx3ErrorCodes_t getNodeManual(const NodePath& path, char* buffer,
                                                unsigned int size);
    [[nodiscard]] Bx3ErrorCodes_t getPropertyValue(const NodePath& path, const char* name,
                                                   char* buffer, unsigned int size);
    [[nodiscard]] Bx3ErrorCodes_t getPropertyManual(const NodePath& path, const char* name,
                                                    char* buffer, unsigned int size);
    [[nodiscard]] Bx3ErrorCodes_t getMethodManual(const NodePath& path, const char* name,
                                                  char* buffer, unsigned int size);
    // -1 when the node or the method does not exist.
    int getMethodArgumentCount(const NodePath& path, const char* name);

private:
    NodeStructure() = default;

    [[nodiscard]] Bx3ErrorCodes_t subscribeNode(const NodePath& path, bool open);

    std::shared_ptr<Bx3Node> root_;
};

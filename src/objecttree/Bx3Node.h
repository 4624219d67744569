#pragma once

#include "objecttree/AssociativeArray.h"
#include "objecttree/NodePath.h"
#include "objecttree/NotificationGeneratorInterface.h"
#include "runtime/Bx3ErrorCodes.h"
#include "runtime/RecursiveMutex.h"
#include "runtime/String.h"

#include <atomic>
#include <list>
#include <memory>

class ChildNodeNameList;
class Method;
class MethodNameList;
class Property;
class PropertyDescriptorList;

// Which manual MAN asks for.
enum ManualType : unsigned int {
    MANUAL_NODE = 0,
    MANUAL_PROPERTY = 1,
    MANUAL_METHOD = 2,
};

// A node of the protocol tree: named children, properties and methods (looked
// up by name, listed in insertion order), the symlink nodes that mirror it,
// and the count of OPENs. Subclasses compute listings and values on demand by
// overriding the virtual operations.
//
// The node lock (recursive) guards the tables and the mirror list. It is
// never held while descending into a child, so a walk holds at most one node
// lock of a path at a time. Lock order: node, property, notification
// generator.
class Bx3Node : public std::enable_shared_from_this<Bx3Node>
{
public:
    // Room of the SET echo when a caller gives no buffer size of its own.
    static constexpr unsigned int kEchoSize = 2048;

    explicit Bx3Node(const char* name);
    // Queues no notification. Children, properties and methods that outlive
    // the node are detached from it first.
    virtual ~Bx3Node();
    Bx3Node(const Bx3Node&) = delete;
    Bx3Node& operator=(const Bx3Node&) = delete;

    [[nodiscard]] virtual Bx3ErrorCodes_t getManual(ManualType type, const char* name,
                                                    String& text);
    // Called by a property of this node after its value changed, with the
    // property's lock held; takes no node lock.
    virtual void requestUpdate(Property* property);
    [[nodiscard]] virtual Bx3ErrorCodes_t getChildNodeList(ChildNodeNameList* list,
                                                           bool includeHidden);
    [[nodiscard]] virtual Bx3ErrorCodes_t getPropertyList(PropertyDescriptorList* list);
    [[nodiscard]] virtual Bx3ErrorCodes_t getMethodList(MethodNameList* list);
    [[nodiscard]] virtual Bx3ErrorCodes_t getAll(ChildNodeNameList* children,
                                                 PropertyDescriptorList* properties,
                                                 MethodNameList* methods, bool includeHidden);
    [[nodiscard]] virtual Bx3ErrorCodes_t getAllPropertiesAndMethods(
        PropertyDescriptorList* properties, MethodNameList* methods);
    virtual Bx3Node* getNode(const NodePath* path);
    // The node the rest of the path names below this one. The element under
    // the cursor stands for this node and is not compared; the cursor is 0
    // again when the walk returns.
    virtual std::shared_ptr<Bx3Node> getNodePointer(const NodePath& path);
    virtual std::shared_ptr<Bx3Node> getChildNode(const char* name);
    virtual Property* getProperty(const char* name);
    virtual std::shared_ptr<Property> getPropertyPointer(const char* name);
    virtual Method* getMethod(const char* name);
    virtual std::shared_ptr<Method> getMethodPointer(const char* name);
    // value holds the text and is len bytes long; on success the stored
    // value's text is written back over it, within those len bytes.
    [[nodiscard]] virtual Bx3ErrorCodes_t setPropertyValue(const char* name, char* value,
                                                           unsigned int len);
    [[nodiscard]] virtual Bx3ErrorCodes_t callMethod(const char* name, const char* arguments,
                                                     char* result, unsigned int len);
    [[nodiscard]] virtual Bx3ErrorCodes_t openNode();
    [[nodiscard]] virtual Bx3ErrorCodes_t closeNode();
    virtual bool isSetCallAccessDisabled();
    virtual void handlePropertyChange(Property* property);
    virtual void setParent(Bx3Node* parent);

    const char* getName() const { return name_.get(); }
    // Only while detached: the parent's child table is keyed by the buffer.
    void setName(const char* name);
    Bx3Node* getParent() const { return parent_.load(); }
    NodePath getPath() const;
    // Works for nodes the tree only refers to as well.
    std::shared_ptr<Bx3Node> getSharedPointer();

    void setManual(const char* text);
    const char* getManual() const;
    bool isHidden() const { return hidden_.load(); }
    void setHidden(bool hidden) { hidden_.store(hidden); }
    unsigned int getOpenCount() const { return openCount_.load(); }
    void deleteChildNodes(bool) {}

    // The shared forms share ownership with the caller; the plain-pointer
    // forms only refer to an object the caller owns, keeps alive while it is
    // here and takes out with the matching remove before destroying it.
    void addChildNode(const std::shared_ptr<Bx3Node>& child);
    void addChild(Bx3Node* child);
    void removeChildNode(const std::shared_ptr<Bx3Node>& child);
    void removeChild(Bx3Node* child);
    void removeChildNode(const char* name);
    void addProperty(const std::shared_ptr<Property>& property);
    void addProperty(Property* property);
    void removeProperty(const std::shared_ptr<Property>& property);
    void removeProperty(Property* property);
    void addMethod(const std::shared_ptr<Method>& method);
    void addMethod(Method* method);
    void removeMethod(const std::shared_ptr<Method>& method);
    void removeMethod(Method* method);
    // Only a symlink node calls these, for itself; its requestUpdate then
    // repeats every property change of this node under its own path.
    void addSymlink(Bx3Node* mirror);
    void removeSymlink(Bx3Node* mirror);

    // The process-wide generator every node queues its notifications in;
    // installed before any node exists. Null: nothing is queued.
    static void setNotificationGenerator(NotificationGeneratorInterface* generator);
    static NotificationGeneratorInterface* getNotificationGenerator();

    static NotificationGeneratorInterface* notificationGenerator;
    // While true, SET and CALL on every node answer 12.
    static bool isSetCallAccessDisabledGlobal;

protected:
    RecursiveMutex& getNodeLock() const { return nodeLock_; }
    // For subclasses that count OPENs without telling their own properties
    // (a symlink node forwards them to its linked node instead). Both return
    // the new count; the count never goes below 0.
    unsigned int incrementOpenCount();
    unsigned int decrementOpenCount();

    // Subclasses iterate these in insertion order and may clear the
    // property and method tables in their own destructors.
    AssociativeArray<std::shared_ptr<Bx3Node> > childNodes_;
    AssociativeArray<std::shared_ptr<Property> > properties_;
    AssociativeArray<std::shared_ptr<Method> > methods_;

private:
    mutable RecursiveMutex nodeLock_;
    // Changed under the node lock, read without it to decide on notifying.
    std::atomic<unsigned int> openCount_;
    std::atomic<Bx3Node*> parent_;
    // Guards only the mirror list: requestUpdate walks it with a property
    // lock held, where taking the node lock would invert the lock order.
    RecursiveMutex symlinkLock_;
    std::list<Bx3Node*> symlinks_;
    std::unique_ptr<char[]> name_;
    std::unique_ptr<char[]> manual_;
    std::atomic<bool> hidden_;
};

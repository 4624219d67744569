#pragma once

#include "objecttree/AssociativeArray.h"
#include "objecttree/Bx3Node.h"
#include "runtime/String.h"

#include <map>
#include <memory>
#include <mutex>

class MethodNameList;
class PropertyDescriptorList;

// Shows a node (the linked node) and everything below it under a second
// path. Listings, reads, SET, CALL, OPEN and CLOSE through the mirror act on
// the linked node; changes below it are repeated under the mirrored path for
// clients that opened it there. Local properties of the mirror are listed
// after the linked node's, which hide local ones of the same name.
//
// A path that reaches below the mirror is served by a sub-mirror made on
// demand for that remaining path, so that the node reached has the mirrored
// path as its own. Sub-mirrors live while somebody holds them: a request, or
// the mirror while they are open.
//
// Lock order: the mirror's lock before the locks of the nodes below its
// linked node; a sub-mirror's own lock before its owner's.
class SymlinkNode : public Bx3Node
{
public:
    SymlinkNode(const char* name, const std::shared_ptr<Bx3Node>& linked);
    // Takes shared ownership of linked, joining its owners if it has any.
    SymlinkNode(const char* name, Bx3Node* linked);
    ~SymlinkNode() override;

    [[nodiscard]] Bx3ErrorCodes_t getManual(ManualType type, const char* name,
                                            String& text) override;
    void requestUpdate(Property* property) override;
    [[nodiscard]] Bx3ErrorCodes_t getChildNodeList(ChildNodeNameList* list,
                                                   bool includeHidden) override;
    [[nodiscard]] Bx3ErrorCodes_t getPropertyList(PropertyDescriptorList* list) override;
    [[nodiscard]] Bx3ErrorCodes_t getMethodList(MethodNameList* list) override;
    [[nodiscard]] Bx3ErrorCodes_t getAll(ChildNodeNameList* children,
                                         PropertyDescriptorList* properties,
                                         MethodNameList* methods, bool includeHidden) override;
    [[nodiscard]] Bx3ErrorCodes_t getAllPropertiesAndMethods(PropertyDescriptorList* properties,
                                                             MethodNameList* methods) override;
    std::shared_ptr<Bx3Node> getNodePointer(const NodePath& path) override;
    std::shared_ptr<Property> getPropertyPointer(const char* name) override;
    std::shared_ptr<Method> getMethodPointer(const char* name) override;
    [[nodiscard]] Bx3ErrorCodes_t setPropertyValue(const char* name, char* value,
                                                   unsigned int len) override;
    [[nodiscard]] Bx3ErrorCodes_t callMethod(const char* name, const char* arguments, char* result,
                                             unsigned int len) override;
    [[nodiscard]] Bx3ErrorCodes_t openNode() override;
    [[nodiscard]] Bx3ErrorCodes_t closeNode() override;

    // Subclasses return their own class, so that their sub-mirrors behave
    // like themselves.
    virtual std::shared_ptr<SymlinkNode> createSubSymlinkNode(
        const char* name, const std::shared_ptr<Bx3Node>& linked);

    void assignLinkedNode(const std::shared_ptr<Bx3Node>& linked);
    std::shared_ptr<Bx3Node> getLinkedNode() const;
    // A read-only mirror lists every linked property read-only and no
    // methods, and refuses SET of linked properties and every CALL.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    void mergeLocalProperties(PropertyDescriptorList* list);
    static void makePropertiesReadOnly(PropertyDescriptorList* list);
    static void filterMethods(MethodNameList* list);

private:
    // The path from sub-mirrors to their owner. A mirror that goes away
    // while sub-mirrors of it are held elsewhere cuts it first, so that they
    // never reach it again.
    struct OwnerLink
    {
        std::mutex mutex;
        SymlinkNode* owner;
    };

    void holdOpenSubMirror(SymlinkNode* sub, bool hold);
    void forgetSubMirror(SymlinkNode* sub);

    std::shared_ptr<Bx3Node> linked_;
    bool readOnly_;
    std::shared_ptr<OwnerLink> ownerLink_;  // null unless a sub-mirror
    std::shared_ptr<OwnerLink> selfLink_;   // handed to the sub-mirrors
    // Remaining path text -> sub-mirror; does not keep them alive.
    std::map<String, std::weak_ptr<SymlinkNode> > subMirrors_;
    // Keeps open sub-mirrors alive.
    AssociativeArray<std::shared_ptr<SymlinkNode> > openSubMirrors_;
};

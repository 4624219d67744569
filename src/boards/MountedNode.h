#pragma once

#include "boards/BX3OperationType.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/Method.h"
#include "objecttree/NodePath.h"
#include "objecttree/Property.h"
#include "runtime/String.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

class Bx3CommandGenerator;
class Bx3CommandSenderInterface;
class Bx3ResponseParser;
class VirtualNodeHandler;

// The node "MNT" under a board's node: the board's own tree shown in the
// daemon's. Nothing of the remote tree is copied. A request below it is
// answered by proxies made on demand (a sub-node per remote node, a
// property or method proxy per name), each forwarding one synchronous
// command to the board; proxies are found again by name while somebody
// holds them, and end with their last holder.
//
// A proxy's remote path is the request path behind "MNT"; its name is that
// path without the leading "/", and its parent link is "MNT" (it is no
// child of it), so its local path is "MNT"'s path followed by the remote
// path.
//
// Proxies refer to their owner weakly, through a token that lives as long
// as this node: once the owner is gone every forwarded request answers 2.
class MountedNode : public Bx3Node
{
public:
    class MountedSubNode;
    class MountedProperty;
    class MountedMethod;

    MountedNode(const char* name, Bx3CommandSenderInterface* sender, Bx3ResponseParser* parser,
                Bx3CommandGenerator* generator, VirtualNodeHandler* virtualNodeHandler);
    ~MountedNode() override;

    // The proxy for the part of the path behind this node; the board's root
    // when the path ends here or its next element is this node's name again.
    std::shared_ptr<Bx3Node> getNodePointer(const NodePath& path) override;
    // The proxy of a board path ("/SYS/HEALTH"), by the same rules.
    std::shared_ptr<Bx3Node> getRemoteNodePointer(const char* remotePath);

    // A property notification of the board: CHG updates the proxy and tells
    // the clients that opened it; NEW and DEL, whose lines state the
    // read-only flag, are passed on to the clients as they are. False for any
    // other type.
    bool generateNotification(NotificationType type, const String& remotePath,
                              const String& property, const String& value, bool readOnly);

    Bx3CommandSenderInterface* getSender() const { return sender_; }
    Bx3ResponseParser* getParser() const { return parser_; }
    Bx3CommandGenerator* getGenerator() const { return generator_; }
    VirtualNodeHandler* getVirtualNodeHandler() const { return virtualNodeHandler_; }

    // How many sub-node proxies live now (they are made and freed on demand).
    std::size_t getLiveSubNodeCount() const;

private:
    friend class MountedSubNode;

    // The live proxy under the key, or a new one; an entry whose proxy has
    // ended is replaced. The caller holds the map's lock.
    template <typename Proxy, typename Make>
    static std::shared_ptr<Proxy> findOrMake(std::map<std::string, std::weak_ptr<Proxy>>& proxies,
                                             const std::string& key, Make make)
    {
        std::weak_ptr<Proxy>& slot = proxies[key];
        std::shared_ptr<Proxy> live = slot.lock();
        if (!live) {
            live = make();
            slot = live;
        }
        return live;
    }

    // The proxy under the key (the remote path without its leading "/");
    // remotePath is the path it is made with when there is none yet.
    std::shared_ptr<MountedSubNode> resolve(const std::string& key, const char* remotePath);
    // One reference per open that has not been closed keeps a proxy alive.
    void addOpened(const std::shared_ptr<MountedSubNode>& subNode);
    void removeOpened(const MountedSubNode* subNode);
    // Called by an ending proxy; an entry replaced meanwhile stays.
    void forget(const std::string& key);

    Bx3CommandSenderInterface* sender_;       // not owned
    Bx3ResponseParser* parser_;               // not owned
    Bx3CommandGenerator* generator_;          // not owned; kept for the device
    VirtualNodeHandler* virtualNodeHandler_;  // not owned
    std::shared_ptr<MountedNode> lifetime_;   // does not own: the weak owner of the proxies
    // Never held while a proxy ends: an ending proxy takes it to leave.
    mutable std::mutex subNodesMutex_;
    std::map<std::string, std::weak_ptr<MountedSubNode>> subNodes_;
    std::mutex openedMutex_;
    std::map<std::string, std::pair<std::shared_ptr<MountedSubNode>, unsigned int>> opened_;
};

// One remote node. Every listing, SET, CALL, MAN, OPEN and CLOSE is one
// command to the board; the board's error code passes through, a link
// failure answers 2 and an answer of the wrong shape 1.
class MountedNode::MountedSubNode : public Bx3Node
{
public:
    MountedSubNode(const char* name, std::weak_ptr<MountedNode> owner, const NodePath& remotePath);
    ~MountedSubNode() override;

    [[nodiscard]] Bx3ErrorCodes_t getManual(ManualType type, const char* name,
                                            String& text) override;
    [[nodiscard]] Bx3ErrorCodes_t getChildNodeList(ChildNodeNameList* list,
                                                   bool includeHidden) override;
    [[nodiscard]] Bx3ErrorCodes_t getPropertyList(PropertyDescriptorList* list) override;
    [[nodiscard]] Bx3ErrorCodes_t getMethodList(MethodNameList* list) override;
    [[nodiscard]] Bx3ErrorCodes_t getAll(ChildNodeNameList* childList,
                                         PropertyDescriptorList* propertyList,
                                         MethodNameList* methodList, bool includeHidden) override;
    [[nodiscard]] Bx3ErrorCodes_t getAllPropertiesAndMethods(PropertyDescriptorList* propertyList,
                                                             MethodNameList* methodList) override;
    std::shared_ptr<Bx3Node> getNodePointer(const NodePath& path) override;
    // Any name gets a proxy; whether the board knows it shows when it is used.
    std::shared_ptr<Property> getPropertyPointer(const char* name) override;
    std::shared_ptr<Method> getMethodPointer(const char* name) override;
    [[nodiscard]] Bx3ErrorCodes_t setPropertyValue(const char* name, char* value,
                                                   unsigned int len) override;
    [[nodiscard]] Bx3ErrorCodes_t callMethod(const char* name, const char* arguments, char* result,
                                             unsigned int len) override;
    // The open count and the references change whatever the board answers.
    [[nodiscard]] Bx3ErrorCodes_t openNode() override;
    [[nodiscard]] Bx3ErrorCodes_t closeNode() override;

    // GET of one property: the value, cut and terminated (empty after an
    // error); a readable answer also fixes the proxy's read-only flag.
    [[nodiscard]] Bx3ErrorCodes_t getPropertyValue(MountedProperty* property, char* buffer,
                                                   unsigned int size);
    // The same, however long the value.
    [[nodiscard]] Bx3ErrorCodes_t getPropertyValueText(MountedProperty* property,
                                                       std::string& text);

    const NodePath& getRemotePath() const { return remotePath_; }

private:
    friend class MountedProperty;

    // Sends one command for this node and hands the answer lines to read,
    // unless the link or the owner failed.
    template <typename Read>
    [[nodiscard]] Bx3ErrorCodes_t forward(BX3OperationType operation, const char* name,
                                          const char* value, Read read);
    [[nodiscard]] Bx3ErrorCodes_t subscribe(bool open);
    void forgetProperty(const std::string& name);

    std::weak_ptr<MountedNode> owner_;
    // An empty first element and the remote elements: "/MEDIA/VIDEO/I1".
    const NodePath remotePath_;
    std::mutex propertiesMutex_;
    std::map<std::string, std::weak_ptr<MountedProperty>> properties_;
    std::mutex methodsMutex_;
    std::map<std::string, std::weak_ptr<MountedMethod>> methods_;
};

// One property of a remote node. Its value is the board's: read by a GET
// every time, unless a notification brought one, which is kept until the
// proxy ends or its node is closed. Its read-only flag is the first GET
// answer's, for its whole life, or the one a NEW or DEL line states. A CHG
// line states none: until the flag is known a GET asks the board, while the
// notice itself is read from what the change brought.
class MountedNode::MountedProperty : public Property
{
public:
    MountedProperty(const char* name, std::shared_ptr<MountedSubNode> owner);
    ~MountedProperty() override;

    void setReadOnly(bool readOnly) override;
    const char* getManual() const override;
    void handleParentOpened() override;
    void handleParentClosed() override;
    // A SET on the board.
    [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char* text,
                                                      unsigned int length) override;
    [[nodiscard]] Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override;
    [[nodiscard]] Bx3ErrorCodes_t getValueText(std::string& text) override;
    [[nodiscard]] Bx3ErrorCodes_t getNoticeValueText(std::string& text) override;

    // The flag as a notification line states it, whatever was known before.
    void adoptReadOnly(bool readOnly);
    void setValueNoUpdate(const char* value);
    // Keeps the value and announces it to the clients that opened the node.
    void setValueUpdate(const char* value);

private:
    // The cached value, when there is one and the reader may use it.
    bool cachedValue(std::string& text, bool forNotice) const;

    std::shared_ptr<MountedSubNode> owner_;
    std::unique_ptr<std::string> cached_;  // under the property lock
    mutable String manual_;                // under the property lock
    bool readOnlyLatched_ = false;
};

// One method of a remote node; takes its arguments as one text.
class MountedNode::MountedMethod : public Method
{
public:
    static constexpr const char* kName = "MOUNTED_METHOD";

    MountedMethod(const char* methodName, std::shared_ptr<MountedSubNode> owner);
    ~MountedMethod() override;

    unsigned int getArgumentCount() const override;
    const char* getManual() const override;
    [[nodiscard]] Bx3ErrorCodes_t call(ArgumentList* arguments, char* result,
                                       unsigned int size) override;

    const String& getMethodName() const { return methodName_; }

private:
    std::shared_ptr<MountedSubNode> owner_;
    String methodName_;
    mutable std::mutex manualMutex_;
    mutable String manual_;
};

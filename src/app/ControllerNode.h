#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/PropertyDatabaseContainer.h"
#include "objecttree/PropertyEnum.h"

class ProtocolClient;

// The settings of one controller connection: which protocol it speaks and
// whether it is served, both persisted. Subclasses bind them to a port.
class ControllerNode : public Bx3Node
{
public:
    static constexpr unsigned defaultProtocolType = 3;  // BX3

    // SET of a protocol name: the node may refuse the change; only an
    // accepted change is selected (stored and announced).
    class PropertyProtocol : public PropertyEnum
    {
    public:
        PropertyProtocol(ControllerNode* node, const EnumItem* items, unsigned int count);
        [[nodiscard]] Bx3ErrorCodes_t setValue(const char* text) override;

    private:
        ControllerNode* node_;
    };

    // A change is stored first, then handed to the node, whose answer is
    // the answer.
    class PropertyEnabled : public PropertyBool
    {
    public:
        explicit PropertyEnabled(ControllerNode* node);
        [[nodiscard]] Bx3ErrorCodes_t setValue(bool value) override;
        using PropertyBool::getValue;

    private:
        ControllerNode* node_;
    };

    // The item table is not copied and must outlive the node.
    ControllerNode(const char* name, const PropertyEnum::EnumItem* protocols,
                   unsigned int protocolCount);
    ~ControllerNode() override;

    // Loads the protocol and the switch, hands the protocol to the port and
    // switches it on when nothing was stored; always 0. Once, in the tree.
    virtual int init();
    virtual int deinit();
    virtual bool testProtocolClientMatch(ProtocolClient* client);
    virtual bool canProtocolChange(unsigned int protocol);
    virtual int handleProtocolChanged(unsigned int oldProtocol, unsigned int newProtocol);
    virtual int handleEnabledChanged(bool enabled);

    // 3 when the change is not allowed, else the answer of handleProtocolChanged.
    int setProtocol(unsigned int protocol);

    unsigned int getProtocol() const { return protocol_.getEnumValue(); }
    bool isEnabled() { return enabled_.getValue(); }

protected:
    PropertyDatabaseContainer<PropertyProtocol> protocol_;
    PropertyDatabaseContainer<PropertyEnabled> enabled_;
};

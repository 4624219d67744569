#pragma once

#include "app/ControllerNode.h"
#include "objecttree/ArgumentList.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/PropertyText.h"
#include "protocol/SerialControlPortHandler.h"

class SerialProtocolClient;

// /MANAGEMENT/SERIAL: the line settings of the serial control port and a
// free text, all persisted, each change applied to the port at once.
class SerialControllerNode : public ControllerNode
{
public:
    static constexpr unsigned kTextLength = 64;

    static const PropertyEnum::EnumItem protocolNames[];
    static const PropertyEnum::EnumItem baudrates[];
    static const PropertyEnum::EnumItem dataBits[];
    static const PropertyEnum::EnumItem stopBits[];
    static const PropertyEnum::EnumItem parity[];

    // Baudrate, DataBits, StopBits and Parity differ only in their table and
    // in what they set on the port: one name out of the table is selected
    // (stored, announced), then applied. The answer is 0 whatever the port
    // says of the value.
    class PropertyPortSetting : public PropertyEnum
    {
    public:
        using Apply = int (SerialControllerNode::*)(unsigned int value);

        PropertyPortSetting(const char* name, const EnumItem* items, unsigned int count,
                            SerialControllerNode* node, Apply apply);
        [[nodiscard]] Bx3ErrorCodes_t setValue(const char* text) override;

    private:
        SerialControllerNode* node_;
        Apply apply_;
    };

    // The application's part of the serial port's set-up: it makes this node
    // for the port's client and lets it load its settings once it is in the
    // tree. The port is served only when its stored switch says so.
    class Factory : public SerialControlPortHandler::NodeFactory
    {
    public:
        std::shared_ptr<Bx3Node> createNode(const char* name,
                                            SerialProtocolClient* client) override;
        bool initNode(const std::shared_ptr<Bx3Node>& node) override;
    };

    // The client is not owned and must outlive the node.
    SerialControllerNode(const char* name, SerialProtocolClient* client);
    ~SerialControllerNode() override;

    // Loads and applies the port settings (defaults for what is not stored
    // or not readable), then the text, then protocol and switch; 0.
    int init() override;
    int deinit() override;
    int handleProtocolChanged(unsigned int oldProtocol, unsigned int newProtocol) override;
    int handleEnabledChanged(bool enabled) override;

    [[nodiscard]] Bx3ErrorCodes_t factoryDefaultMethodCallback(ArgumentList* arguments, char* out,
                                                               unsigned int size);
    [[nodiscard]] Bx3ErrorCodes_t clearSubscriptionsMethodCallback(ArgumentList* arguments,
                                                                   char* out, unsigned int size);

private:
    int applyBaudrate(unsigned int value);
    int applyDataBits(unsigned int value);
    int applyStopBits(unsigned int value);
    int applyParity(unsigned int value);

    SerialProtocolClient* client_;
    PropertyDatabaseContainer<PropertyPortSetting> baudrate_;
    PropertyDatabaseContainer<PropertyPortSetting> dataBits_;
    PropertyDatabaseContainer<PropertyPortSetting> stopBits_;
    PropertyDatabaseContainer<PropertyPortSetting> parity_;
    PropertyDatabaseContainer<PropertyText> text_;
    ObjectMethod<SerialControllerNode> factoryDefault_;
    ObjectMethod<SerialControllerNode> clearSubscriptions_;
};

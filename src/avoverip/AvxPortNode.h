#pragma once

#include "avoverip/AvxPort.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/ObjectMethod.h"

#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <utility>

class ArgumentList;
class PropertyBool;
class PropertyInteger;
class PropertyText;

namespace bxr {
namespace blueriver {

// One AVX port in the protocol tree: read-only mirrors of its values and six
// methods that hand property, query and custom commands to the chip or its
// peer. A method answers at once; the server's answer arrives later in
// "CmdResult" (a long one line by line, as change notifications).
//
// The methods reach the chips' server with text from protocol clients
// (any BX3 client: TCP, serial, USB, websocket, the front panel): an
// argument that could end the command line early, or a property path
// with blanks in it (which would shift the value), is refused.
class AvxPortNode : public Bx3Node
{
public:
    enum class Cmd { Get = 0, Set = 1, Custom = 2 };

    static constexpr unsigned kIdLength = 64;
    static constexpr unsigned kResultLength = 256;
    // Longer compact answers go into "CmdResult" line by line.
    static constexpr std::size_t kCompactResultLimit = 255;

    // An empty name names the node after the port's device id.
    AvxPortNode(const std::shared_ptr<AvxPort>& port, const std::string& name);
    ~AvxPortNode() override;

    const std::shared_ptr<AvxPort>& getPort() const { return port_; }

private:
    void syncWithPort();
    void onConnectedChange(bool connected);
    void onRemoteDeviceIdChange(const DeviceId& id);
    void onRemoteConnectedChange(bool connected);
    void deviceInfoChanged(const DeviceInfo& info);
    void onActiveChange(bool active);
    void onAudioPresentChange(bool present);

    // The six methods, one row each, in the order they are added.
    struct MethodRow
    {
        const char* name;
        Cmd kind;
        bool local;
        const char* tag;
        unsigned int arguments;
        const char* manual;
    };
    static constexpr std::size_t kMethodCount = 6;
    static const MethodRow kMethods[kMethodCount];

    template <std::size_t Row>
    [[nodiscard]] Bx3ErrorCodes_t methodOfRow(ArgumentList* arguments, char* output,
                                              unsigned int size);
    template <std::size_t... Rows>
    void addMethods(std::index_sequence<Rows...>);

    [[nodiscard]] Bx3ErrorCodes_t methodPropertyCommon(Cmd kind, bool local, const char* tag,
                                                       ArgumentList* arguments, char* output,
                                                       unsigned int size);
    void setResultValue(const std::string& tag, bool success, const std::string& path,
                        const std::string& value, const rapidjson::Value& json);
    void addMethodEntry(const MethodRow& row,
                        Bx3ErrorCodes_t (AvxPortNode::*call)(ArgumentList*, char*, unsigned int));

    std::shared_ptr<AvxPort> port_;
    std::shared_ptr<PropertyText> deviceId_;
    std::shared_ptr<PropertyBool> connected_;
    std::shared_ptr<PropertyText> remoteDeviceId_;
    std::shared_ptr<PropertyBool> remoteConnected_;
    std::shared_ptr<PropertyInteger> vendorId_;
    std::shared_ptr<PropertyInteger> productId_;
    std::shared_ptr<PropertyBool> claimed_;
    std::shared_ptr<PropertyBool> isReceiver_;
    std::shared_ptr<PropertyBool> isTransmitter_;
    std::shared_ptr<PropertyBool> active_;
    std::shared_ptr<PropertyBool> audioPresent_;
    std::shared_ptr<PropertyText> cmdResult_;
};

}  // namespace blueriver
}  // namespace bxr

/*
 * Shows one AvxPort in the object tree as read-only properties and a table of methods. State flows
 * in through delegates on the port's observables, each handler copying its value into the matching
 * property. Commands flow out through the rows of kMethods, which all meet in
 * methodPropertyCommon; it notes the request in CmdResult, sends it through the port and returns
 * without waiting. The answer reaches CmdResult later through setResultValue, so a method's return
 * code tells only whether the command was accepted. Commands need the node to be owned by a shared
 * pointer, because their callbacks hold it.
 */
#include "avoverip/AvxPortNode.h"

#include "objecttree/ArgumentList.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/PropertyInteger.h"
#include "objecttree/PropertyText.h"
#include "runtime/JsonToString.h"

#include <cstring>
#include <mutex>
#include <sstream>
#include <utility>

namespace bxr {
namespace blueriver {

namespace {

// Returns the property under its concrete type, so a freshly made one can be wrapped and stored in
// a single expression.
template <typename P>
std::shared_ptr<P> readOnly(std::shared_ptr<P> property, const char* manual)
{
    property->setReadOnly(true);
    property->setManual(manual);
    return property;
}

// A missing list, a missing element and a null text all give an empty string. With one argument
// given, index 1 is therefore empty, and a set without a value goes on with an empty value.
std::string argument(ArgumentList* arguments, unsigned index)
{
    if (arguments == nullptr || arguments->getElementCount() <= index) {
        return std::string();
    }
    const char* text = arguments->getElement(index);
    return text != nullptr ? text : "";
}

// A line end would end the server's command early and start another.
bool holdsLineEnd(const std::string& text)
{
    // The length 3 is spelled out because the zero byte is itself one of the characters searched
    // for and would otherwise end the literal.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Applied to property paths only; values and custom commands may contain blanks.
bool holdsBlank(const std::string& text)
{
    return text.find_first_of(" \t\v\f") != std::string::npos;
}

// Cuts the text to fit and always ends it: "NotConnected" in a buffer of 8 becomes "NotConn" and
// the terminator. A size of 0 must leave early, since size - 1 would wrap to the largest unsigned
// number.
void writeOutput(const std::string& text, char* output, unsigned int size)
{
    if (output == nullptr || size == 0) {
        return;
    }
    const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(output, text.data(), length);
    output[length] = '\0';
}

}  // namespace

// Each row gives the method's name, its kind, whether it goes to the own chip, the label used in
// CmdResult, the number of arguments and the manual text. A row's position becomes the template
// argument of methodOfRow, so a new row needs only the table and kMethodCount; a count above the
// number of rows would leave rows with null names.
const AvxPortNode::MethodRow AvxPortNode::kMethods[kMethodCount] = {
    {"setProperty", Cmd::Set, true, "set local", 2, "[<propertyPath>,<value>] Set device property"},
    {"setRemoteProperty", Cmd::Set, false, "set remote", 2,
     "[<propertyPath>,<value>] Set remote device property"},
    {"getProperty", Cmd::Get, true, "get local", 1, "[<propertyPath>] Get device property"},
    {"getRemoteProperty", Cmd::Get, false, "get remote", 1,
     "[<propertyPath>] Get remote device property"},
    {"sendCustomCommand", Cmd::Custom, true, "custom local", 1,
     "[<cmd>] Send command to device property (cmd should have %s where need to insert "
     "DeviceId)"},
    {"sendRemoteCustomCommand", Cmd::Custom, false, "custom remote", 1,
     "[<cmd>] Send command to remote device property (cmd should have %s where need to insert "
     "DeviceId)"},
};

constexpr unsigned AvxPortNode::kIdLength;
constexpr unsigned AvxPortNode::kResultLength;
constexpr std::size_t AvxPortNode::kCompactResultLimit;

// The port must not be null: it is used already to name the base, which happens before port_ is
// set, hence the parameter there. An empty name falls back to the device id.
AvxPortNode::AvxPortNode(const std::shared_ptr<AvxPort>& port, const std::string& name)
    : Bx3Node(name.empty() ? port->getDeviceId().toString().c_str() : name.c_str()), port_(port)
{
    // One copy serves all the identity fields, so they belong to the same report.
    const DeviceInfo info = port_->getDeviceInfoCopy();
    deviceId_ = readOnly(std::make_shared<PropertyText>(
                             "DeviceId", port_->getDeviceId().toString().c_str(), kIdLength),
                         "The ID of the current device. It is identical to the MAC address "
                         "without the semicolons");
    connected_ =
        readOnly(std::make_shared<PropertyBool>("Connected"),
                 "Indicates whether BlueRiver Control Server reports AVX chip as connected");
    remoteDeviceId_ =
        readOnly(std::make_shared<PropertyText>(
                     "RemoteDeviceId", port_->getRemoteDeviceId().toString().c_str(), kIdLength),
                 "The ID of the remote device. It is identical to the MAC address without the "
                 "semicolons");
    remoteConnected_ =
        readOnly(std::make_shared<PropertyBool>("RemoteConnected"),
                 "Indicates whether BlueRiver Control Server reports remote AVX chip as connected");
    vendorId_ =
        readOnly(std::make_shared<PropertyInteger>("VendorId", static_cast<int>(info.vendorId)),
                 "The ID of the vendor");
    productId_ =
        readOnly(std::make_shared<PropertyInteger>("ProductId", static_cast<int>(info.productId)),
                 "The ID of the product");
    claimed_ = readOnly(
        std::make_shared<PropertyBool>("Claimed"),
        "Indicates whether device is controlled exclusively by the BlueRiver server in the matrix");
    isReceiver_ = readOnly(std::make_shared<PropertyBool>("IsReceiver"),
                           "devices[deviceId].identity.is_receiver");
    isTransmitter_ = readOnly(std::make_shared<PropertyBool>("IsTransmitter"),
                              "devices[deviceId].identity.is_transmitter");
    active_ = readOnly(std::make_shared<PropertyBool>("Active"), "devices[deviceId].status.active");
    audioPresent_ = readOnly(std::make_shared<PropertyBool>("AudioPresent"),
                             "devices[deviceId].nodes[HDMI_DECODER].status.audio_details_"
                             "extended.sample_size != 0 ");
    cmdResult_ = readOnly(std::make_shared<PropertyText>("CmdResult", "", kResultLength),
                          "Last method state");

    // The port's state shows in plain bools, integers and texts: a value is
    // always taken (a text cut to its length).
    (void)connected_->setValue(port_->connected.get());
    (void)remoteConnected_->setValue(port_->remoteConnected.get());
    (void)claimed_->setValue(info.claimed);
    (void)isReceiver_->setValue(info.isReceiver);
    (void)isTransmitter_->setValue(info.isTransmitter);
    (void)active_->setValue(port_->active.get());
    (void)audioPresent_->setValue(port_->audioPresent.get());
    for (const std::shared_ptr<Property>& property :
         std::initializer_list<std::shared_ptr<Property>>{
             deviceId_, connected_, remoteDeviceId_, remoteConnected_, vendorId_, productId_,
             claimed_, isReceiver_, isTransmitter_, active_, audioPresent_, cmdResult_}) {
        addProperty(property);
    }

    addMethods(std::make_index_sequence<kMethodCount>());

    // Attached only now that every property exists, since a handler may run on another thread at
    // once and writes to them.
    port_->connected.addDelegate<AvxPortNode, &AvxPortNode::onConnectedChange>(this);
    port_->remoteDeviceId.addDelegate<AvxPortNode, &AvxPortNode::onRemoteDeviceIdChange>(this);
    port_->remoteConnected.addDelegate<AvxPortNode, &AvxPortNode::onRemoteConnectedChange>(this);
    port_->deviceInfo.addDelegate<AvxPortNode, &AvxPortNode::deviceInfoChanged>(this);
    port_->active.addDelegate<AvxPortNode, &AvxPortNode::onActiveChange>(this);
    port_->audioPresent.addDelegate<AvxPortNode, &AvxPortNode::onAudioPresentChange>(this);
    // A change between the first reading and the handlers' arrival would be
    // lost: read once more, each value under its own lock (a change that
    // fires meanwhile waits, then writes the newer value).
    syncWithPort();
}

// Calls each change handler by hand with the current value, holding that value's mutex just as a
// real change would. The blocks keep the locks apart: holding two at a time could deadlock with a
// thread that takes them in another order.
void AvxPortNode::syncWithPort()
{
    {
        std::lock_guard<RecursiveMutex> guard(port_->connected);
        onConnectedChange(port_->connected.get());
    }
    {
        std::lock_guard<RecursiveMutex> guard(port_->remoteDeviceId);
        onRemoteDeviceIdChange(port_->remoteDeviceId.get());
    }
    {
        std::lock_guard<RecursiveMutex> guard(port_->remoteConnected);
        onRemoteConnectedChange(port_->remoteConnected.get());
    }
    {
        std::lock_guard<RecursiveMutex> guard(port_->deviceInfo);
        deviceInfoChanged(port_->deviceInfo.get());
    }
    {
        std::lock_guard<RecursiveMutex> guard(port_->active);
        onActiveChange(port_->active.get());
    }
    {
        std::lock_guard<RecursiveMutex> guard(port_->audioPresent);
        onAudioPresentChange(port_->audioPresent.get());
    }
}

// port_ keeps the port alive through these removals. If the node was its last holder, the port is
// released only after this body, when the member goes.
AvxPortNode::~AvxPortNode()
{
    // Each removal waits for a handler that is running on another thread.
    port_->connected.removeDelegate<AvxPortNode, &AvxPortNode::onConnectedChange>(this);
    port_->remoteDeviceId.removeDelegate<AvxPortNode, &AvxPortNode::onRemoteDeviceIdChange>(this);
    port_->remoteConnected.removeDelegate<AvxPortNode, &AvxPortNode::onRemoteConnectedChange>(this);
    port_->deviceInfo.removeDelegate<AvxPortNode, &AvxPortNode::deviceInfoChanged>(this);
    port_->active.removeDelegate<AvxPortNode, &AvxPortNode::onActiveChange>(this);
    port_->audioPresent.removeDelegate<AvxPortNode, &AvxPortNode::onAudioPresentChange>(this);
}

// The method object gets a plain pointer to this node, so it must not be called after the node is
// gone.
void AvxPortNode::addMethodEntry(const MethodRow& row,
                                 Bx3ErrorCodes_t (AvxPortNode::*call)(ArgumentList*, char*,
                                                                      unsigned int))
{
    auto method = std::make_shared<ObjectMethod<AvxPortNode>>(row.name, this, call, row.arguments);
    method->setManual(row.manual);
    addMethod(method);
}

// The change handlers set the same plain properties: always taken.
void AvxPortNode::onConnectedChange(bool connected)
{
    (void)connected_->setValue(connected);
}

void AvxPortNode::onRemoteDeviceIdChange(const DeviceId& id)
{
    (void)remoteDeviceId_->setValue(id.toString().c_str());
}

void AvxPortNode::onRemoteConnectedChange(bool connected)
{
    (void)remoteConnected_->setValue(connected);
}

// The ids are unsigned in DeviceInfo but shown as signed integers, so one above 2147483647 appears
// negative.
void AvxPortNode::deviceInfoChanged(const DeviceInfo& info)
{
    (void)vendorId_->setValue(static_cast<int>(info.vendorId));
    (void)productId_->setValue(static_cast<int>(info.productId));
    (void)claimed_->setValue(info.claimed);
    (void)isReceiver_->setValue(info.isReceiver);
    (void)isTransmitter_->setValue(info.isTransmitter);
}

void AvxPortNode::onActiveChange(bool active)
{
    (void)active_->setValue(active);
}

void AvxPortNode::onAudioPresentChange(bool present)
{
    (void)audioPresent_->setValue(present);
}

// The method object takes a member function with a fixed signature that leaves no room for a row
// number; making one function per row carries the number in the type instead.
template <std::size_t Row>
Bx3ErrorCodes_t AvxPortNode::methodOfRow(ArgumentList* arguments, char* output, unsigned int size)
{
    const MethodRow& row = kMethods[Row];
    return methodPropertyCommon(row.kind, row.local, row.tag, arguments, output, size);
}

// The fold over the comma operator runs from left to right, so the methods are added in table
// order.
template <std::size_t... Rows>
void AvxPortNode::addMethods(std::index_sequence<Rows...>)
{
    (addMethodEntry(kMethods[Rows], &AvxPortNode::methodOfRow<Rows>), ...);
}

Bx3ErrorCodes_t AvxPortNode::methodPropertyCommon(Cmd kind, bool local, const char* tag,
                                                  ArgumentList* arguments, char* output,
                                                  unsigned int size)
{
    const std::string first = argument(arguments, 0);
    const std::string value = kind == Cmd::Set ? argument(arguments, 1) : std::string();
    // Tested before anything is recorded, so a rejected call leaves the previous CmdResult in
    // place.
    if (holdsLineEnd(first) || holdsLineEnd(value) || (kind != Cmd::Custom && holdsBlank(first))) {
        writeOutput("Invalid argument", output, size);
        return BX3_INVALID_VALUE;
    }
    const std::string label(tag);
    // Goes to CmdResult before the command is sent: the answer may come on another thread before
    // this method returns, and writing the request afterwards would cover it. Setting a.b to 5 on
    // the own chip reads "set local set a.b -> 5".
    std::string request;
    switch (kind) {
        case Cmd::Set:
            request = label + " set " + first + " -> " + value;
            break;
        case Cmd::Get:
            request = label + " get " + first;
            break;
        case Cmd::Custom:
            request = label + " custom " + first;
            break;
    }
    // CmdResult is a plain text: always taken, cut to its length.
    (void)cmdResult_->setValue(request.c_str());

    // The node outlives the command: the answer may come after the tree
    // dropped it.
    const auto self = std::static_pointer_cast<AvxPortNode>(shared_from_this());
    // Label, path and value are captured as copies, because the callback may run after this call
    // and its arguments have ended.
    AvxPort::Callback onSuccess = [self, label, first, value](rapidjson::Value& result) {
        self->setResultValue(label, true, first, value, result);
    };
    AvxPort::Callback onFailure = [self, label, first, value](rapidjson::Value& failure) {
        self->setResultValue(label, false, first, value, failure);
    };
    std::error_code refused;
    switch (kind) {
        case Cmd::Set:
            refused = local ? port_->setProperty(first, value, onSuccess, onFailure)
                            : port_->setRemoteProperty(first, value, onSuccess, onFailure);
            break;
        case Cmd::Get:
            refused = local ? port_->getProperty(first, onSuccess, onFailure)
                            : port_->getRemoteProperty(first, onSuccess, onFailure);
            break;
        case Cmd::Custom:
            refused = local ? port_->sendCustomCommand(first, onSuccess, onFailure)
                            : port_->sendCustomRemoteCommand(first, onSuccess, onFailure);
            break;
    }
    // Accepted, not completed: the output buffer is left untouched and the result will show in
    // CmdResult.
    if (!refused) {
        return BX3_OK;
    }
    // On a refusal neither callback runs, so the reason, such as "RemoteIdNotValid", is written
    // here, both to CmdResult and to the caller's buffer.
    const std::string message = refused.message();
    (void)cmdResult_->setValue(message.c_str());
    writeOutput(message, output, size);
    return BX3_INTERNAL_ERROR;
}

// Runs when the answer arrives, for success and failure alike. For get and custom commands the
// value is empty, so a good read starts with "get local success a.b -> " and goes on with the
// result.
void AvxPortNode::setResultValue(const std::string& tag, bool success, const std::string& path,
                                 const std::string& value, const rapidjson::Value& json)
{
    const std::string head =
        tag + (success ? " success " : " fail ") + path + " -> " + value + " result: ";
    // The limit is compared with the JSON text alone, without the head, so the joined text can
    // still be cut by the property's length.
    const std::string compact = bxr::jsonutils::jsonToString(json, false);
    // CmdResult is a plain text: always taken, cut to its length.
    if (compact.size() <= kCompactResultLimit) {
        (void)cmdResult_->setValue((head + compact).c_str());
        return;
    }
    (void)cmdResult_->setValue(head.c_str());
    // A long answer is written line by line into the same property, each line replacing the one
    // before. Only someone who follows the property's changes sees all of it; afterwards the last
    // line remains.
    std::istringstream lines(bxr::jsonutils::jsonToString(json, true));
    for (std::string line; std::getline(lines, line);) {
        (void)cmdResult_->setValue(line.c_str());
    }
}

}  // namespace blueriver
}  // namespace bxr

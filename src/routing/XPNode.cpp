/*
 * Offers the multi-layer switching commands on the room's crosspoint node and answers them with an
 * error code instead of switching. The constructor makes one method object per table entry, and
 * internalInit() adds them to the node before the layer children are created. A call looks only at
 * the room type and does not read its argument.
 */
#include "routing/XPNode.h"

#include "routing/PhysicalCrosspointManager.h"
#include "runtime/Log.h"

namespace {

// What one command shows and logs: its name, its manual and the line written when it is denied.
struct MultiLayerMethodEntry
{
    const char* name;
    const char* manual;
    const char* refusal;
};

const MultiLayerMethodEntry kMultiLayerMethods[] = {
    {"MultiLayer_Connect",
     "[<layer_name>; 1*[ 1*[[\"-\"] {\"I\" | \"O\" | \"V\"} <logical_port_number> \",\"] {\":\" | "
     "\"x\"} 1*[[\"-\"]{\"I\" | \"O\" | \"V\"} <logical_port_number> \",\"] ] ] Add or remove "
     "multiple connections on the specified layers.",
     "MultiLayer connect is denied: room is not \"Link\" type!"},
    {"MultiLayer_Switch",
     "[<layer_name>; 1*[1*[{\"O\" | \"I\" | \"V\"} <logical_port_number> \",\"] \":\" {\"O\" | "
     "\"I\" | \"V\"}<logical_port_number> \";\"] ] Switch an input (1st parameter) to an output "
     "(2nd parameter) on the specified layers.",
     "MultiLayer switch is denied: room is not \"Link\" type!"},
    {"MultiLayer_SwitchAll",
     "[<layer_name>; 1*[*[{\"O\" | \"I\" | \"V\"} <port_number> \",\"] \";\" ] ] Switch one inputs "
     "to all outputs on the specified layers.",
     "MultiLayer switchAll is denied: room is not \"Link\" type!"},
    {"MultiLayer_SwitchMulti",
     "[<layer_name>; 1*[*[{\"O\" | \"I\" | \"V\"} <port_number> \",\"] \";\" ] ] Make switches "
     "according to the list on the specified layers.",
     "MultiLayer switchMulti is denied: room is not \"Link\" type!"},
};

}  // namespace

// No room of this system is of type LINK, so no multi-layer command is ever
// served: every call is refused, whatever its argument.
class XPNode::MultiLayerMethod : public Method
{
public:
    MultiLayerMethod(const MultiLayerMethodEntry& entry, RoomConfig* config)
        : Method(entry.name), entry_(entry), config_(config)
    {}

    unsigned int getArgumentCount() const override { return 1; }
    const char* getManual() const override { return entry_.manual; }
    [[nodiscard]] Bx3ErrorCodes_t call(ArgumentList*, char*, unsigned int) override
    {
        // A link room gets BX3_NOT_IMPLEMENTED without a log line. A missing config counts as a
        // room of another type and is denied below.
        if (config_ != nullptr && config_->getRoomType() == ROOM_TYPE_LINK) {
            return BX3_NOT_IMPLEMENTED;
        }
        // The refusal goes through "%s" so that its text is never taken as a format string.
        PhysicalCrosspointManager::getInstance()->getSystemLogger()->log(Log::Error, "CPU-XP", 0,
                                                                         "%s", entry_.refusal);
        return BX3_ACCESS_DENIED;
    }

private:
    // Refers into the static table, which outlives the method.
    const MultiLayerMethodEntry& entry_;
    RoomConfig* config_;
};

XPNode::XPNode(RoomConfig* config) : MultiLayerParentNode<XPLayerNode>("XP", config)
{
    // Guards the unchecked index below: with equal sizes, i++ cannot run past the end of methods_.
    static_assert(sizeof(kMultiLayerMethods) / sizeof(kMultiLayerMethods[0]) ==
                      sizeof(methods_) / sizeof(methods_[0]),
                  "one method object per multi-layer method");
    unsigned i = 0;
    for (const MultiLayerMethodEntry& entry : kMultiLayerMethods) {
        methods_[i++] = std::make_shared<MultiLayerMethod>(entry, config);
    }
}

XPNode::~XPNode() = default;

void XPNode::internalInit()
{
    for (const std::shared_ptr<MultiLayerMethod>& method : methods_) {
        addMethod(method);
    }
    initLayerChildNodes();
}

/*
 * Assembles a slot's node in its constructor: two properties, the board's address and its reset
 * pin, and one hidden child that gets the same address plus the control namespace path resolved
 * under the system root.
 */
#include "daemon/SlotNode.h"

#include "runtime/IpV4Address.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/Gpio.h"

SlotNode::SlotNode(const char* name, const IpV4Address& address, std::shared_ptr<Gpio> resetGpio)
    : Bx3Node(name),
      ipAddress_("IpAddress"),
      resetPin_(std::move(resetGpio), "ResetPin", GpioProperty::kNormal, kResetPinManual),
      uidEditor_(address, bxr::SystemRoot::resolve(kControlNamespace).c_str())
{
    ipAddress_.setReadOnly(true);
    ipAddress_.setManual(kIpAddressManual);
    ipAddress_.setAddress(address);
    addProperty(&ipAddress_);
    addProperty(&resetPin_);
    uidEditor_.setHidden(true);
    addChild(&uidEditor_);
}

SlotNode::~SlotNode() = default;

#pragma once

#include "app/GpioProperty.h"
#include "fwp2/UidEditor.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyIpV4.h"

#include <memory>

class Gpio;
class IpV4Address;

// One board slot of the frame in the production-mode daemon: the address
// the slot's board has, the board's reset line and, hidden, the board's
// identity editor "FWP2", which reaches the board from the control network.
class SlotNode : public Bx3Node
{
public:
    static constexpr const char* kIpAddressManual = "[<ip_address>] IP address of the board.";
    static constexpr const char* kResetPinManual = "[true | false] Sets state of the reset pin.";
    // Under the system root.
    static constexpr const char* kControlNamespace = "/var/run/netns/ctrl";

    // A null pin (its expander did not start) answers every access with 10.
    SlotNode(const char* name, const IpV4Address& address, std::shared_ptr<Gpio> resetGpio);
    ~SlotNode() override;

private:
    // Members the node only refers to: they live exactly as long as it.
    PropertyIpV4 ipAddress_;
    GpioProperty resetPin_;
    UidEditor uidEditor_;
};

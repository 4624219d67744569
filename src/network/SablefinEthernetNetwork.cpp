/*
 * Builds an accessor and a driver for each of the two switches over one shared SMI bus, then
 * programs them one after the other in a single set-up pass. Both switches go through the same
 * steps, and switch 0 also gets the controller module's PHY settings and the VLAN entry. The
 * result of each step goes into a report for its switch and never changes which step comes next.
 */
#include "network/SablefinEthernetNetwork.h"

#include "network/Marvell88EE6176SwitchPort.h"
#include "runtime/CpuLog.h"
#include "runtime/SetUpReport.h"
#include "runtime/hw/Platform.h"

#include <cstdio>

namespace {

// The controller module's PHY on switch 0.
constexpr uint8_t kCecuPhy = 0;
// The PHYs in use on either switch: copper 0 to 3, then the SerDes.
constexpr uint8_t kUsedPhys[] = {0, 1, 2, 3, 6};
// Ports 0 to 4 carry traffic on either switch.
constexpr uint8_t kForwardingPorts = 5;
constexpr uint16_t kCecuSpeedMbps = 100;
constexpr const char* kSetUpTag = "EthernetNetwork";

}  // namespace

// The first two rows of the 16-slot fabric's table.
const SmiIndirectAccessor::Settings
    SablefinEthernetNetwork::smiSwitchAccessorSettings[kSwitchCount] = {{0x02, 0, 1, 20},
                                                                        {0x04, 0, 1, 20}};

SablefinEthernetNetwork::SablefinEthernetNetwork()
    : SablefinEthernetNetwork(bxr::Platform::get().smiBus(kSmiDevice))
{}

SablefinEthernetNetwork::SablefinEthernetNetwork(SmiInterface* bus)
    : smiBus_(bus), log_(CpuLog::getLog())
{
    for (unsigned index = 0; index < kSwitchCount; ++index) {
        // The accessor has to exist first, because the driver is given its raw pointer.
        accessors_[index] =
            std::make_unique<SmiIndirectAccessor>(smiBus_, &smiSwitchAccessorSettings[index]);
        switches_[index] = std::make_unique<Marvell88EE6176>(accessors_[index].get());
    }
}

SablefinEthernetNetwork::~SablefinEthernetNetwork() = default;

Marvell88EE6176* SablefinEthernetNetwork::getSwitch(unsigned switchIndex)
{
    return switchIndex < kSwitchCount ? switches_[switchIndex].get() : nullptr;
}

void SablefinEthernetNetwork::setup()
{
    for (unsigned index = 0; index < kSwitchCount; ++index) {
        setupSwitch(index);
    }
}

void SablefinEthernetNetwork::setupSwitch(unsigned switchIndex)
{
    Marvell88EE6176* driver = switches_[switchIndex].get();
    // The sample text sizes the buffer, terminator included: two hex digits fit any address up to
    // 0xFF.
    char name[sizeof("Switch 0x00")];
    std::snprintf(name, sizeof name, "Switch 0x%02X",
                  smiSwitchAccessorSettings[switchIndex].smiAddress);
    // One report covers one switch: 15 steps on switch 1 (5 power-ups, then 2 for each of 5 ports)
    // and 18 on switch 0, which adds two PHY steps and the VLAN.
    SetUpReport report(log_, kSetUpTag, name);
    if (switchIndex == 0) {
        report.check(driver->setPhyMdiMode(kCecuPhy, Marvell88EE6176Phy::mdix), "CECU PHY MDI-X");
        report.check(driver->getPhy(kCecuPhy)->setPhyMode(false, true, kCecuSpeedMbps),
                     "CECU PHY at 100 Mbit/s");
    }
    // PHY 0 is in this list too, so on switch 0 it is powered up after its crossover and speed
    // were written.
    for (uint8_t phy : kUsedPhys) {
        report.check(driver->getPhy(phy)->setPowerDown(false), "PHY power-up");
    }
    if (switchIndex == 0) {
        // Every other port egresses the VLAN's frames unmodified.
        Marvell88EE6176::VtuEntry vlan;
        vlan.vid = kFabricVlan;
        vlan.valid = true;
        vlan.memberTag[kIsolatedPort] = Marvell88EE6176::notMember;
        report.check(driver->vtuLoadEntry(&vlan), "VLAN 100");
    }
    // The VLAN's isolated port 2 is included: it forwards like the others and is kept apart only
    // by its missing membership.
    for (uint8_t port = 0; port < kForwardingPorts; ++port) {
        report.check(driver->getSwitchPort(port)->set8021QMode(
                         Marvell88EE6176SwitchPort::ieee8021QFallback, false, false),
                     "802.1Q mode");
        report.check(driver->setPortState(port, Marvell88EE6176::forwarding), "forwarding");
    }
}

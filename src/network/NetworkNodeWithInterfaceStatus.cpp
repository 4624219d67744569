/*
 * Adds the hardware address and the link state to the network node as two read-only texts. init()
 * reads the hardware address through an ioctl, and the monitor's calls set the link text by way of
 * an EthernetLinkStatus. Until then both show the constructor's placeholders.
 */
#include "network/NetworkNodeWithInterfaceStatus.h"

#include "network/EthernetLinkStatus.h"
#include "objecttree/PropertyText.h"
#include "runtime/FileDescriptor.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <limits>

NetworkNodeWithInterfaceStatus::NetworkNodeWithInterfaceStatus(
    const char* name, NetworkConfiguratorInterface* configurator, const char* interfaceName)
    : NetworkNode(name, configurator),
      interfaceName_(interfaceName),
      macAddress_(std::make_shared<PropertyText>("MacAddress", "00:00:00:00:00:00", kTextLength)),
      linkStatus_(std::make_shared<PropertyText>("LinkStatus", "Disconnected", kTextLength))
{
    macAddress_->setReadOnly(true);
    linkStatus_->setReadOnly(true);
    addProperty(macAddress_);
    addProperty(linkStatus_);
}

NetworkNodeWithInterfaceStatus::~NetworkNodeWithInterfaceStatus() = default;

bool NetworkNodeWithInterfaceStatus::readMacAddress(const char* interfaceName, unsigned char mac[6])
{
    // The name must leave room for its terminator in ifr_name: 15 characters fit, 16 are refused.
    if (interfaceName == nullptr || std::strlen(interfaceName) >= IFNAMSIZ) {
        return false;
    }
    // The socket is just a handle for the ioctl, nothing is sent on it. It asks the network
    // namespace the calling thread is in.
    FileDescriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket.isValid()) {
        return false;
    }
    // Zeroed, so the name copied without its terminator still ends in a zero byte.
    ifreq request = {};
    std::memcpy(request.ifr_name, interfaceName, std::strlen(interfaceName));
    if (::ioctl(socket.getRawFileDescriptor(), SIOCGIFHWADDR, &request) != 0) {
        return false;
    }
    std::memcpy(mac, request.ifr_hwaddr.sa_data, 6);
    return true;
}

int NetworkNodeWithInterfaceStatus::init()
{
    unsigned char mac[6];
    if (readMacAddress(interfaceName_, mac)) {
        char text[sizeof("00:00:00:00:00:00")];
        std::snprintf(text, sizeof(text), "%.2x:%.2x:%.2x:%.2x:%.2x:%.2x", mac[0], mac[1], mac[2],
                      mac[3], mac[4], mac[5]);
        (void)macAddress_->setValue(text);  // a plain text: always taken
    }
    return NetworkNode::init();
}

void NetworkNodeWithInterfaceStatus::handleInterfaceStatusChange(
    const NetworkHandlerThread::InterfaceStatus* status)
{
    EthernetLinkStatus link;
    // The monitor reports speed 0 for a link that is down or unknown.
    link.linkUp = status->speed != 0;
    link.fullDuplex = status->fullDuplex;
    // Capped before the cast to 16 bits: 100000 Mbit/s becomes 65535, where a bare cast would give
    // 34464.
    link.speed = status->speed > std::numeric_limits<uint16_t>::max()
                     ? std::numeric_limits<uint16_t>::max()
                     : static_cast<uint16_t>(status->speed);
    (void)linkStatus_->setValue(link.getHumanReadableStatus());  // a plain text: always taken
}

#pragma once

#include "network/NetworkNode.h"

#include <memory>

class PropertyText;

// The NETWORK node that also shows the user interface's hardware address
// and link state. The application's set-up makes the plain node.
class NetworkNodeWithInterfaceStatus : public NetworkNode
{
public:
    static constexpr unsigned int kTextLength = 64;

    // The interface name is not owned.
    NetworkNodeWithInterfaceStatus(const char* name, NetworkConfiguratorInterface* configurator,
                                   const char* interfaceName);
    ~NetworkNodeWithInterfaceStatus() override;

    // MacAddress from the interface (kept when it cannot be read), then the
    // settings as the plain node loads them.
    int init() override;
    void handleInterfaceStatusChange(const NetworkHandlerThread::InterfaceStatus* status) override;

    // "aa:bb:cc:dd:ee:ff" of the interface; false when it cannot be read.
    static bool readMacAddress(const char* interfaceName, unsigned char mac[6]);

private:
    const char* interfaceName_;
    std::shared_ptr<PropertyText> macAddress_;
    std::shared_ptr<PropertyText> linkStatus_;
};

#pragma once

#include "network/NetworkHandlerThread.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/PropertyBool.h"
#include "runtime/IpV4Address.h"

#include <memory>

class PropertyIpV4;
class PropertyIpV4Netmask;

// /MANAGEMENT/NETWORK: the configured ("static") settings with the DHCP
// switch, which SETs only store and applySettings hands over as one record,
// and the address, mask and gateway actually in use, read-only, which follow
// the network status monitor.
class NetworkNode : public Bx3Node, public NetworkHandlerThread::ChangeHandlerInterface
{
public:
    struct NetworkSettings
    {
        bool dhcp = false;
        IpV4Address address;
        IpV4Address netmask;
        IpV4Address gateway;

        bool operator==(const NetworkSettings& other) const
        {
            return dhcp == other.dhcp && address == other.address && netmask == other.netmask &&
                   gateway == other.gateway;
        }
        bool operator!=(const NetworkSettings& other) const { return !(*this == other); }
    };

    // Where the settings are kept and applied. Results are 0 or a protocol
    // error code.
    class NetworkConfiguratorInterface
    {
    public:
        virtual ~NetworkConfiguratorInterface() = default;
        virtual int getNetwork(NetworkSettings* settings) = 0;
        virtual bool isValidAddress(IpV4Address address) = 0;
        virtual int setNetwork(NetworkSettings* settings) = 0;
        virtual void setFactoryDefault() = 0;
    };

    // The configurator is not owned and outlives the node.
    NetworkNode(const char* name, NetworkConfiguratorInterface* configurator);
    ~NetworkNode() override;

    // Loads the static properties; the configurator's error when it cannot.
    virtual int init();
    // The same loading, after new settings were written.
    int updateProperties();

    void handleNetworkStatusChange(const NetworkHandlerThread::NetworkStatus* status) override;
    void handleInterfaceStatusChange(const NetworkHandlerThread::InterfaceStatus* status) override;

private:
    using NetworkMethod = ObjectMethod<NetworkNode>;

    [[nodiscard]] Bx3ErrorCodes_t applySettings(ArgumentList* arguments, char* result,
                                                unsigned int size);
    [[nodiscard]] Bx3ErrorCodes_t factoryDefault(ArgumentList* arguments, char* result,
                                                 unsigned int size);

    NetworkConfiguratorInterface* configurator_;
    std::shared_ptr<PropertyBool> dhcpEnabled_;
    std::shared_ptr<PropertyIpV4> staticIpAddress_;
    std::shared_ptr<PropertyIpV4Netmask> staticNetworkMask_;
    std::shared_ptr<PropertyIpV4> staticGatewayAddress_;
    std::shared_ptr<PropertyIpV4> ipAddress_;
    std::shared_ptr<PropertyIpV4> networkMask_;
    std::shared_ptr<PropertyIpV4> gatewayAddress_;
    std::shared_ptr<NetworkMethod> applySettings_;
    std::shared_ptr<NetworkMethod> factoryDefault_;
};

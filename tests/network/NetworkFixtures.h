#pragma once

// What the network tests share: a configurator that keeps its settings in
// memory, a settings record from texts, and a controller's namespace whose
// usr0 has its peer in a user network.
#include "network/NetworkNode.h"
#include "support/TestNetworkNamespace.h"

#include <mutex>
#include <vector>

namespace network_test {

using Settings = NetworkNode::NetworkSettings;

inline Settings settings(bool dhcp, const char* address, const char* netmask, const char* gateway)
{
    Settings result;
    result.dhcp = dhcp;
    result.address = IpV4Address(address);
    result.netmask = IpV4Address(netmask);
    result.gateway = IpV4Address(gateway);
    return result;
}

// Every applied record is kept; the lock lets a listener's thread apply
// while the test reads.
class FakeConfigurator : public NetworkNode::NetworkConfiguratorInterface
{
public:
    int getNetwork(Settings* settings) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        *settings = stored;
        return getResult;
    }
    bool isValidAddress(IpV4Address) override { return true; }
    int setNetwork(Settings* settings) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stored = *settings;
        applied.push_back(*settings);
        return setResult;
    }
    void setFactoryDefault() override { ++factoryDefaults; }
    std::vector<Settings> appliedSoFar()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return applied;
    }

    Settings stored;
    int getResult = 0;
    int setResult = 0;
    std::vector<Settings> applied;
    int factoryDefaults = 0;

private:
    std::mutex mutex_;
};

// The controller at 192.168.0.50/24 (default route via the peer unless
// told otherwise), the user network's peer at 192.168.0.1/24 with multicast
// routed to it.
struct UserNetworkPair
{
    bool make(bool defaultRoute = true)
    {
        return controller.isReady() && user.isReady() &&
               controller.addVethPair("usr0", user, "usr0-peer") &&
               controller.ip({"addr", "add", "192.168.0.50/24", "dev", "usr0"}) &&
               (!defaultRoute ||
                controller.ip({"route", "add", "default", "via", "192.168.0.1"})) &&
               user.ip({"addr", "add", "192.168.0.1/24", "dev", "usr0-peer"}) &&
               user.ip({"route", "add", "224.0.0.0/4", "dev", "usr0-peer"});
    }

    TestNetworkNamespace controller;
    TestNetworkNamespace user;
};

}  // namespace network_test

#pragma once

#include "network/NetworkHandlerThread.h"
#include "network/NetworkNode.h"
#include "network/RemoteIpListener.h"
#include "runtime/ExternalProcess.h"
#include "runtime/RecursiveMutex.h"

#include <memory>
#include <string>

class Bx3Node;

// The process's one owner of the controller's IPv4 settings on the user
// interface: keeps them in "/etc/network.conf", rewrites the file and
// restarts the network service when settings are applied, and owns the
// NETWORK node, the network status monitor and the remote IP listener.
class NetworkConfigurator : public NetworkNode::NetworkConfiguratorInterface
{
public:
    static constexpr const char* kSettingsFile = "/etc/network.conf";
    static constexpr const char* kNoDbSetMarker = "/mnt/config/nodbset";
    static constexpr const char* kNetworkService = "network";
    static constexpr const char* kFactoryDefaultTarget = "factorydefault.target";
    // What a read of the file takes; four lines of addresses fit easily.
    static constexpr unsigned int kMaxFileSize = 256;
    // A value of the file: a dotted address or "OFF" fits.
    static constexpr unsigned int kValueLength = 15;

    // Creates the instance and its NETWORK node under the parent; false when
    // the node cannot load the settings (getReadFailure() says why). A second
    // call stops the process. Neither text is owned; the namespace path may
    // be null.
    static bool init(const std::weak_ptr<Bx3Node>& parent, const char* interfaceName,
                     const char* namespacePath);
    static NetworkConfigurator* getInstance();
    // The application's end, and a clean start for tests.
    static void destroyInstance();

    // The status monitor, then the listener; the listener's result.
    int start();
    // Wakes both threads at once, then joins them: listener, then monitor.
    int stop();

    std::shared_ptr<Bx3Node> getNetworkNode() const;
    NetworkHandlerThread& getNetworkHandlerThread() { return statusThread_; }
    RemoteIpListener& getRemoteIpListener() { return listener_; }

    int getNetwork(NetworkNode::NetworkSettings* settings) override;
    // The file and the reason of the last read that failed ("/etc/network.conf:
    // Is a directory"); empty after a read that worked.
    std::string getReadFailure();
    bool isValidAddress(IpV4Address address) override;
    // Settings that ReachableSettings refuses are not applied: 4, nothing
    // written. A restart of the network service that fails puts the settings
    // in force before back and restarts it again: 10.
    int setNetwork(NetworkNode::NetworkSettings* settings) override;
    void setFactoryDefault() override;

    // Four octets as "%hhu.%hhu.%hhu.%hhu" reads them: missing ones are 0,
    // each taken modulo 256; null gives 0.0.0.0.
    static IpV4Address getIpAddrFromText(const char* text);
    // True when the text holds "ON" anywhere.
    static bool getDhcpFromText(const char* text);
    // The file's text for the settings, and the settings of a file's text.
    static std::string formatSettings(const NetworkNode::NetworkSettings& settings);
    static NetworkNode::NetworkSettings parseSettings(const char* text);

private:
    NetworkConfigurator(const char* interfaceName, const char* namespacePath);

    // The new text replaces the file whole; false at any failed step.
    static bool replaceSettingsFile(const std::string& text);
    // The file's text as it is; false (errno set) when it cannot be read.
    static bool readSettingsFile(std::string* text);

    static NetworkConfigurator* instance_;

    std::shared_ptr<NetworkNode> node_;
    NetworkHandlerThread statusThread_;
    RemoteIpListener listener_;
    // Recursive: setNetwork reloads the node, which reads the file again.
    RecursiveMutex lock_;
    // The factory-default request runs on after the call.
    ExternalProcess factoryDefault_;
    // Under lock_.
    std::string readFailure_;
    const char* interfaceName_;
};

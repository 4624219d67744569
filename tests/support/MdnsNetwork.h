#pragma once

#include "support/WaitTimeout.h"

#include <sys/types.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Programs run inside a network namespace of the test's (its namespace
// file), on a private D-Bus system bus of the test's: the private bus and
// avahi daemon of sim/mdns-responder, avahi-browse and avahi-publish.
// Everything it starts is stopped (SIGTERM, then waited for) with it.
class MdnsNetwork
{
public:
    // The bus and its files live in `directory`.
    explicit MdnsNetwork(std::string directory);
    ~MdnsNetwork();
    MdnsNetwork(const MdnsNetwork&) = delete;
    MdnsNetwork& operator=(const MdnsNetwork&) = delete;

    // The bus alone (any namespace serves: it is a Unix socket), waited for.
    bool startBus();
    // avahi on the bus, in the namespace, answering as `hostName` on the
    // interface, waited for until it runs; the bus first when it is not
    // running.
    bool startAvahi(const std::string& namespacePath, const std::string& hostName,
                    const std::string& interfaceName);
    // Waits until avahi on the bus reports its server running: started, or
    // done with a host name it was given.
    bool waitForRunning();
    // Runs a program in the namespace with this bus; its pid, or -1.
    pid_t spawn(const std::string& namespacePath, const std::vector<std::string>& arguments);

    // Runs a program in the namespace with this bus to its end; its
    // standard output.
    std::string capture(const std::string& namespacePath,
                        const std::vector<std::string>& arguments);

    // One resolved service of "avahi-browse -rtp".
    struct Service
    {
        std::string interfaceName;
        std::string name;
        std::string type;
        std::string host;
        std::string address;
        std::string port;
        std::set<std::string> text;
    };
    // Browses the type once ("avahi-browse -rtp <type>") from the namespace.
    std::vector<Service> browse(const std::string& namespacePath, const std::string& type);
    // Browses until a service of that name resolves and the check holds for
    // it; false when it has not within the time.
    template <typename Check>
    bool waitForService(const std::string& namespacePath, const std::string& type,
                        const std::string& name, Check check, Service* found = nullptr,
                        int timeoutMs = kTestWaitMs);

    // What the programs it ran wrote to their standard error.
    std::string log() const;

    std::string busAddress() const { return "unix:path=" + directory_ + "/bus"; }

private:
    bool waitForBus();
    pid_t run(const std::string& namespacePath, const std::vector<std::string>& arguments,
              int outputFd);

    std::string directory_;
    pid_t bus_ = -1;
    std::vector<pid_t> started_;
};

// avahi-browse's text with its \DDD escapes undone.
std::string unescapeBrowseText(const std::string& text);

template <typename Check>
bool MdnsNetwork::waitForService(const std::string& namespacePath, const std::string& type,
                                 const std::string& name, Check check, Service* found,
                                 int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        for (const Service& service : browse(namespacePath, type)) {
            if (service.name == name && check(service)) {
                if (found != nullptr) {
                    *found = service;
                }
                return true;
            }
        }
        // A poll up to the deadline; each browse runs a program, so not
        // more often than this.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

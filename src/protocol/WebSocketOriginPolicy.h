#pragma once

#include <string>
#include <vector>

// Which web pages may open a WebSocket to the device. A browser names the
// page's origin in every opening request, and runs the page's script with
// the operator's reach: a page of another host must not drive the device.
// Tools that are no browser send no Origin and are not asked.
//
// The rule: a request without Origin is admitted; one whose Origin's host is
// one of the device's own addresses and names (the address the connection
// reached, the interfaces' addresses, the host name, "<host name>.local") or
// loopback (127.0.0.0/8, ::1, "localhost": a page of the device itself, or
// one forwarded to a developer's machine) is admitted, whatever the scheme
// and the port; so is an origin the setting lists. Everything else is
// foreign and refused: "null" (sandboxed and local pages), an Origin given
// twice, and a page whose own name an attacker's DNS points at the device
// (the Host header names what the page asked for, so it proves nothing).
class WebSocketOriginPolicy
{
public:
    // What the device calls itself besides its addresses; asked at each
    // opening request that carries an Origin, on "ClientHandler".
    class DeviceNamesInterface
    {
    public:
        virtual ~DeviceNamesInterface() = default;
        virtual std::vector<std::string> getDeviceNames() = 0;
    };

    // One opening request as the rule sees it.
    struct Request
    {
        unsigned int originCount = 0;
        std::string origin;
    };

    explicit WebSocketOriginPolicy(std::vector<std::string> allowedOrigins = {});

    // The origins of the setting, lower-case, without a trailing "/".
    static std::vector<std::string> loadAllowedOrigins();

    // Not owned; set before the server runs, null for none.
    void setDeviceNames(DeviceNamesInterface* names) { deviceNames_ = names; }

    // The rule for a request that reached the device at `localAddress`
    // (dotted text): its own addresses, the names, and the setting.
    bool admits(const Request& request, const std::string& localAddress) const;

    // The rule itself, over the device's own addresses and names (loopback
    // is always its own).
    static bool admits(const Request& request, const std::vector<std::string>& ownNames,
                       const std::vector<std::string>& allowedOrigins);
    // The host of "scheme://host[:port]", lower-case, without a final dot;
    // "" for anything else (a path, user information, "null").
    static std::string hostOfOrigin(const std::string& origin);
    // The host of "host[:port]", the same way.
    static std::string hostOfAuthority(const std::string& value);

private:
    std::vector<std::string> allowedOrigins_;
    DeviceNamesInterface* deviceNames_ = nullptr;
};

/*
 * Decides by the Origin of a WebSocket opening request whether it is admitted. The member admits()
 * collects the device's current addresses and names and passes them, with the configured origins,
 * to the static admits(), which applies the rule. Origins are parsed by hostOfOrigin,
 * hostOfAuthority and checkedHost in turn, ending in a lower-case host or "" for unusable text.
 * The configured list is filtered by the same parser when it is loaded.
 */
#include "protocol/WebSocketOriginPolicy.h"

#include "protocol/ProtocolSettings.h"
#include "runtime/CpuLog.h"
#include "runtime/IpV4Address.h"
#include "runtime/Log.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace {
constexpr const char kSchemeEnd[] = "://";

std::string lowerCase(std::string text)
{
    // The character goes in as unsigned char because std::tolower is undefined for negative values
    // other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isNameCharacter(unsigned char c)
{
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_';
}

bool isPort(const std::string& text)
{
    // An empty text passes, so "host:" is read as a host with an empty port. The number's range is
    // not checked.
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A name or an IPv4 address, or an IPv6 address in brackets; "" for
// anything else, so that no text with a path or user information in it
// can look like a host.
std::string checkedHost(const std::string& host)
{
    // Only the characters between the brackets are checked, not whether they form an address. "[]"
    // is too short for this branch and fails below, as a bracket is no name character.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        const bool address = std::all_of(host.begin() + 1, host.end() - 1, [](unsigned char c) {
            return std::isxdigit(c) != 0 || c == ':' || c == '.';
        });
        return address ? host : std::string();
    }
    if (host.empty() || !std::all_of(host.begin(), host.end(), isNameCharacter)) {
        return std::string();
    }
    // "device.local." and "device.local" are one name.
    return host.back() == '.' ? host.substr(0, host.size() - 1) : host;
}

// A checked host that only this machine answers to, whatever DNS says.
bool isLoopback(const std::string& host)
{
    if (host == "localhost") {
        return true;
    }
    in_addr v4 = {};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6 = {};
    return host.size() > 2 && host.front() == '[' &&
           inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6) == 1 &&
           IN6_IS_ADDR_LOOPBACK(&v6);
}

// The IPv4 addresses of every interface of the network the caller is in.
void appendInterfaceAddresses(std::vector<std::string>* names)
{
    ifaddrs* interfaces = nullptr;
    // On failure the list stays as it was, so the caller still compares with the connection's
    // address and the device names.
    if (getifaddrs(&interfaces) != 0) {
        return;
    }
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        // An interface may have no address at all, so the pointer is tested before its family is
        // read.
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            names->push_back(IpV4Address(address->sin_addr.s_addr).getAsString());
        }
    }
    freeifaddrs(interfaces);
}
}  // namespace

WebSocketOriginPolicy::WebSocketOriginPolicy(std::vector<std::string> allowedOrigins)
    : allowedOrigins_(std::move(allowedOrigins))
{}

std::vector<std::string> WebSocketOriginPolicy::loadAllowedOrigins()
{
    std::vector<std::string> origins;
    for (std::string entry : ProtocolSettings::readEntries(ProtocolSettings::kWebSocketOrigins)) {
        while (!entry.empty() && entry.back() == '/') {
            entry.pop_back();
        }
        // "null" and what is no origin would admit pages of any host.
        if (hostOfOrigin(entry).empty()) {
            CpuLog::getLog()->log(Log::Warning, "ProtocolInit", 0,
                                  "Unusable line in %s left out: %.80s",
                                  ProtocolSettings::kWebSocketOrigins, entry.c_str());
            continue;
        }
        origins.push_back(lowerCase(entry));
    }
    return origins;
}

bool WebSocketOriginPolicy::admits(const Request& request, const std::string& localAddress) const
{
    // Answered before the interfaces are listed, as no name could change the result.
    if (request.originCount == 0) {
        return true;
    }
    std::vector<std::string> ownNames = {localAddress};
    appendInterfaceAddresses(&ownNames);
    if (deviceNames_ != nullptr) {
        for (const std::string& name : deviceNames_->getDeviceNames()) {
            ownNames.push_back(name);
        }
    }
    return admits(request, ownNames, allowedOrigins_);
}

bool WebSocketOriginPolicy::admits(const Request& request, const std::vector<std::string>& ownNames,
                                   const std::vector<std::string>& allowedOrigins)
{
    if (request.originCount == 0) {
        return true;
    }
    if (request.originCount > 1) {
        return false;
    }
    const std::string host = hostOfOrigin(request.origin);
    if (host.empty()) {
        return false;
    }
    const std::string origin = lowerCase(request.origin);
    if (std::find(allowedOrigins.begin(), allowedOrigins.end(), origin) != allowedOrigins.end()) {
        return true;
    }
    if (isLoopback(host)) {
        return true;
    }
    // Own names are brought to the same form as the host. One that is unusable becomes "" and
    // matches nothing, since host is not empty here.
    return std::any_of(ownNames.begin(), ownNames.end(), [&](const std::string& name) {
        return host == checkedHost(lowerCase(name));
    });
}

std::string WebSocketOriginPolicy::hostOfOrigin(const std::string& origin)
{
    const std::string::size_type schemeEnd = origin.find(kSchemeEnd);
    // "null" has no "://" and ends here, as does a text with nothing before it.
    if (schemeEnd == std::string::npos || schemeEnd == 0) {
        return std::string();
    }
    const std::string scheme = origin.substr(0, schemeEnd);
    const bool schemeValid = std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.';
    });
    return schemeValid ? hostOfAuthority(origin.substr(schemeEnd + sizeof kSchemeEnd - 1))
                       : std::string();
}

std::string WebSocketOriginPolicy::hostOfAuthority(const std::string& value)
{
    const std::string text = lowerCase(value);
    // An IPv6 address holds colons of its own: its port follows the bracket.
    std::string::size_type hostEnd = text.find(':');
    if (!text.empty() && text.front() == '[') {
        // For "[::1]:80" the bracket is at 4, so hostEnd becomes 5, where the colon before the
        // port stands.
        hostEnd = text.find(']');
        if (hostEnd == std::string::npos) {
            return std::string();
        }
        ++hostEnd;
    }
    if (hostEnd != std::string::npos && hostEnd < text.size()) {
        // Whatever follows the host must be a colon and digits, so "host:80/x" and
        // "user:word@host" both fail here.
        if (text[hostEnd] != ':' || !isPort(text.substr(hostEnd + 1))) {
            return std::string();
        }
    }
    // Without a port hostEnd is npos or the text's length, and the whole text is checked;
    // "host/path" and "user@host" fail there on their "/" and "@".
    return checkedHost(text.substr(0, hostEnd));
}

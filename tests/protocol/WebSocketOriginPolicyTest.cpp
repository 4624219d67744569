/*
 * Checks which Origin values a WebSocket opening request may carry. The static admits is fed a
 * table of requests with fixed names and a fixed list, and the two host parsers it can be compared
 * with are checked by themselves. After that an instance is asked, which puts together its own
 * names from the reached address and a names provider. Last, the settings file is written into a
 * fresh root and read back as the list of allowed origins.
 */
#include "protocol/WebSocketOriginPolicy.h"

#include "app/FreshSystemRoot.h"
#include "protocol/ProtocolSettings.h"
#include "runtime/DatagramReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using Request = WebSocketOriginPolicy::Request;

// The device as a browser may have reached it: its user address, its host
// name and the name DNS-SD publishes.
const std::vector<std::string> kOwnNames = {"192.168.0.2", "studio-1", "studio-1.local"};
// An entry stands for scheme, host and port together: the table admits this host on 8443 and
// refuses it without the port. It is in lower case, and an origin written in capitals still
// matches it.
const std::vector<std::string> kListed = {"https://panel.example:8443"};

// The count is set along with the text because the rule looks at both: a count of 0 is admitted as
// a client that names no origin, while a count of 1 with empty text is refused.
Request withOrigin(const std::string& origin)
{
    Request request;
    request.originCount = 1;
    request.origin = origin;
    return request;
}

// For the device's own names and loopback, scheme and port do not matter, only the host does. The
// host must match as a whole, which is why the table holds names that merely begin like an
// admitted one, such as studio-1.local followed by another domain.
TEST(WebSocketOriginPolicy, AdmitsPagesOfTheDeviceAndOfLoopbackAndRefusesOthers)
{
    struct Case
    {
        const char* name;
        Request request;
        bool admitted;
    } cases[] = {
        {"a tool that names no origin", Request{0, ""}, true},
        {"reached by address", withOrigin("http://192.168.0.2"), true},
        {"reached by host name", withOrigin("http://studio-1:8080"), true},
        {"reached by mDNS, another scheme and port", withOrigin("https://Studio-1.local:8080"),
         true},
        {"a final dot", withOrigin("http://studio-1.local."), true},
        {"through a forwarded local port", withOrigin("http://127.0.0.1:8000"), true},
        {"anywhere in 127/8", withOrigin("http://127.5.6.7"), true},
        {"localhost", withOrigin("http://LOCALHOST:8000"), true},
        {"IPv6 loopback", withOrigin("http://[::1]:8000"), true},
        {"a listed origin", withOrigin("https://PANEL.example:8443"), true},
        {"a listed host on another port", withOrigin("https://panel.example"), false},
        {"another host", withOrigin("http://evil.example"), false},
        // Its Host header names it too: only the device's own names count.
        {"a page whose name an attacker's DNS points at the device",
         withOrigin("http://evil.example:6107"), false},
        {"an IPv6 address of another host", withOrigin("http://[fe80::1]:8080"), false},
        {"a name that only begins like the device's",
         withOrigin("http://studio-1.local.evil.example"), false},
        {"a name that begins like a loopback address", withOrigin("http://127.0.0.1.evil.example"),
         false},
        {"a name that begins like localhost", withOrigin("http://localhost.evil.example"), false},
        {"no address", withOrigin("http://127.0.0.256"), false},
        {"a sandboxed or local page", withOrigin("null"), false},
        {"an empty origin", withOrigin(""), false},
        {"no scheme", withOrigin("192.168.0.2"), false},
        {"user information", withOrigin("http://192.168.0.2@evil.example"), false},
        {"a path", withOrigin("http://evil.example/192.168.0.2"), false},
        {"a port that is no number", withOrigin("http://192.168.0.2:x"), false},
        {"an unclosed IPv6 host", withOrigin("http://[::1"), false},
        {"two origins, one of them the device's", Request{2, "http://192.168.0.2"}, false},
    };
    // The name of the case is printed on a mismatch, since the compared values are just two
    // booleans.
    for (const Case& c : cases) {
        EXPECT_EQ(WebSocketOriginPolicy::admits(c.request, kOwnNames, kListed), c.admitted)
            << c.name;
    }
}

// Hosts come out in a form fit for comparing: lower case, without port and final dot, IPv6
// brackets kept. Text without a usable host gives an empty string, so a caller must not take empty
// for a name.
TEST(WebSocketOriginPolicy, HostsOfOriginsAndAuthorities)
{
    EXPECT_EQ(WebSocketOriginPolicy::hostOfOrigin("HTTPS://Studio-1.Local.:443"), "studio-1.local");
    EXPECT_EQ(WebSocketOriginPolicy::hostOfOrigin("http://[::1]:80"), "[::1]");
    EXPECT_EQ(WebSocketOriginPolicy::hostOfOrigin("null"), "");
    // An authority is what a Host header carries, so there is no scheme to skip here.
    EXPECT_EQ(WebSocketOriginPolicy::hostOfAuthority("10.0.0.5:6107"), "10.0.0.5");
    EXPECT_EQ(WebSocketOriginPolicy::hostOfAuthority(":6107"), "");
    EXPECT_EQ(WebSocketOriginPolicy::hostOfAuthority(""), "");
}

// The instance adds the address the connection reached and the device's
// names to the rule.
class FixedNames : public WebSocketOriginPolicy::DeviceNamesInterface
{
public:
    std::vector<std::string> getDeviceNames() override { return {"studio-1", "studio-1.local"}; }
};

TEST(WebSocketOriginPolicy, TheDeviceNamesAndTheReachedAddressAreItsOwn)
{
    // Declared before the policy, which is handed its address, and therefore destroyed after it.
    FixedNames names;
    WebSocketOriginPolicy policy;
    const Request byName = withOrigin("http://studio-1.local");
    const Request byAddress = withOrigin("http://10.1.1.1");
    // Without a names provider the reached address is the one own name, so the page by name is
    // refused until setDeviceNames is called.
    EXPECT_FALSE(policy.admits(byName, "10.1.1.1"));
    EXPECT_TRUE(policy.admits(byAddress, "10.1.1.1"));
    policy.setDeviceNames(&names);
    EXPECT_TRUE(policy.admits(byName, "10.1.1.1"));
    // The provider widens the rule by its names and nothing else.
    EXPECT_FALSE(policy.admits(withOrigin("http://evil.example"), "10.1.1.1"));
}

TEST(WebSocketOriginPolicy, TheSettingListsOriginsAndLeavesOutWhatIsNone)
{
    // The log goes to the program's sandbox, not to the test's root.
    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    FreshSystemRoot root;
    // A root without the settings file gives an empty list, not a failure.
    EXPECT_TRUE(WebSocketOriginPolicy::loadAllowedOrigins().empty());

    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before it is loaded below.
    std::ofstream(root.prepare(ProtocolSettings::kWebSocketOrigins))
        << "# the studio's control panel\n"
        << "  https://Panel.example:8443/  \n"
        << "\n"
        << "null\n"
        << "http://evil.example/page\n";
    // Of the five lines one survives, with its blanks and final slash taken off and the host in
    // lower case. The comment and the empty line are skipped, while null and the address with a
    // path are no origins.
    EXPECT_EQ(WebSocketOriginPolicy::loadAllowedOrigins(),
              std::vector<std::string>{"https://panel.example:8443"});
    // A line left out is reported with its text, so that a mistyped origin can be found in the
    // log.
    EXPECT_TRUE(log.waitFor("Unusable line in /etc/zarn/websocket-origins left out: null"));
    EXPECT_TRUE(log.waitFor("left out: http://evil.example/page"));
}

}  // namespace

// A browser's page opens a WebSocket to the daemon: a page of the device's
// own names, of loopback (or of a listed origin) drives the device, a page
// of another host is refused before it can send a line, and tools that name
// no origin work as before. No other HTTP request (a form, a fetch, an
// image) gets a line run.
#include "DaemonPeers.h"
#include "DaemonSession.h"
#include "protocol/WebSocketTestFrames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using websocket_test::clientFrame;
using websocket_test::kSampleKey;
using websocket_test::kSampleResponse;
using websocket_test::takeFrames;

constexpr uint8_t kText = 1;
constexpr const char* kLabelPath = "/MANAGEMENT/LABEL.DeviceLabel";
constexpr const char* kForbidden = "HTTP/1.1 403 Forbidden\r\n";
constexpr const char* kForwardedHost = "127.0.0.1:6107";

class WebSocketOriginTest : public DaemonSession
{
protected:
    // The opening request as a browser writes it for the host it asked
    // for, with a line that SETs the label in the same write.
    static std::string openingWithSet(const std::string& host, const std::string& originLine,
                                      const std::string& label)
    {
        return "GET / HTTP/1.1\r\nHost: " + host +
               "\r\nUpgrade: websocket\r\n"
               "Connection: Upgrade\r\nSec-WebSocket-Key: " +
               std::string(kSampleKey) + "\r\nSec-WebSocket-Version: 13\r\n" + originLine + "\r\n" +
               clientFrame(kText, "SET " + std::string(kLabelPath) + "=" + label + "\r\n");
    }
    // The payloads of the frames that came until one holds the text.
    static std::string framesUntil(TcpTestPeer& peer, const std::string& text)
    {
        std::string bytes;
        std::string payloads;
        while (payloads.find(text) == std::string::npos) {
            const std::string more = peer.receive(1, kPatienceMs);
            if (more.empty()) {
                break;
            }
            bytes += more;
            for (const websocket_test::Frame& frame : takeFrames(bytes)) {
                payloads += frame.payload;
            }
        }
        return payloads;
    }
};

TEST_F(WebSocketOriginTest, APageOfAnotherHostIsForbiddenAndTheDevicesOwnAreServed)
{
    writeSetting(core_, "/etc/zarn/websocket-origins", "https://panel.example:8443\n");
    ASSERT_NO_FATAL_FAILURE(startAndConnect());

    struct Case
    {
        const char* name;
        const char* host;
        const char* originLine;
        bool admitted;
    } cases[] = {
        {"a tool that names no origin", kForwardedHost, "", true},
        {"a page forwarded from loopback", kForwardedHost, "Origin: http://127.0.0.1:8000\r\n",
         true},
        // The shipped identity's host name, as DNS-SD publishes it.
        {"a page of the device's mDNS name", "brennix-A1B2C3.local:6107",
         "Origin: http://brennix-A1B2C3.local\r\n", true},
        {"a listed origin", kForwardedHost, "Origin: https://panel.example:8443\r\n", true},
        {"a page of another host", kForwardedHost, "Origin: http://evil.example\r\n", false},
        // The attacker's DNS points the page's own name at the device.
        {"a page of a rebound name", "evil.example:6107", "Origin: http://evil.example:6107\r\n",
         false},
        {"a sandboxed page", kForwardedHost, "Origin: null\r\n", false},
    };
    std::string label = "ZARN-QD24K";
    int served = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wanted = "Studio " + std::to_string(++served);
        std::unique_ptr<TcpTestPeer> browser = core_.connect();
        ASSERT_TRUE(browser->isConnected());
        ASSERT_TRUE(browser->send(openingWithSet(c.host, c.originLine, wanted)));
        if (c.admitted) {
            EXPECT_EQ(browser->receive(static_cast<unsigned int>(std::strlen(kSampleResponse)),
                                       kPatienceMs),
                      kSampleResponse);
            const std::string answer = "pw " + std::string(kLabelPath) + "=" + wanted;
            EXPECT_NE(framesUntil(*browser, answer).find(answer), std::string::npos);
            label = wanted;
            continue;
        }
        const std::string refusal = browser->receiveUntil("\r\n\r\n", kPatienceMs);
        ASSERT_EQ(refusal.rfind(kForbidden, 0), 0u) << refusal;
        EXPECT_TRUE(browser->waitForEnd(nullptr, kPatienceMs));
        EXPECT_EQ(client_->ask("GET " + std::string(kLabelPath)),
                  "pw " + std::string(kLabelPath) + "=" + label);
    }
    EXPECT_TRUE(core_.awaitLogged("refused: foreign origin", 3));
}

// fetch(device, {method: 'POST', mode: 'no-cors', body}) or a text/plain
// form from any page: the body's lines would be BX3 lines of their own.
TEST_F(WebSocketOriginTest, AnHttpRequestThatOpensNoWebSocketRunsNoLine)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    const std::string label = client_->ask("GET " + std::string(kLabelPath));
    ASSERT_EQ(label.rfind("pw ", 0), 0u) << label;
    const std::string body = "\nSET " + std::string(kLabelPath) + "=Evil\n";
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    struct Case
    {
        const char* name;
        std::string request;
    } cases[] = {
        {"a fetch of another page",
         "POST / HTTP/1.1\r\nHost: 192.168.0.2:6107\r\nOrigin: http://evil.example\r\n"
         "Content-Type: text/plain;charset=UTF-8\r\n" +
             length + "\r\n" + body},
        {"a form that names no origin",
         "POST /x?y HTTP/1.1\r\nHost: 192.168.0.2:6107\r\nContent-Type: text/plain\r\n" + length +
             "\r\n" + body},
        {"another method", "PUT / HTTP/1.1\r\nHost: 192.168.0.2:6107\r\n" + length + "\r\n" + body},
        {"an image", "GET /logo.png HTTP/1.1\r\nHost: 192.168.0.2:6107\r\n\r\n" + body},
        // No browser sends this; the headers' end never comes.
        {"a request line whose headers break off",
         "GET / HTTP/1.1\r\nHost: 192.168.0.2:6107\r\n" + std::string(1, '\0') + body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TcpTestPeer> browser = core_.connect();
        ASSERT_TRUE(browser->isConnected());
        ASSERT_TRUE(browser->send(c.request));
        // An HTTP error, or at least the end of the connection; as BX3 its
        // first line would be answered with an error line at once.
        const std::string first = browser->receive(1, kPatienceMs);
        ASSERT_TRUE(first.empty() || first == "H") << first;
        if (!first.empty()) {
            const std::string answer = first + browser->receiveUntil("\r\n\r\n", kPatienceMs);
            EXPECT_EQ(answer.rfind("HTTP/1.1 4", 0), 0u) << answer;
        }
        EXPECT_TRUE(browser->waitForEnd(nullptr, kPatienceMs));
        Bx3Client fresh(core_.connect());
        ASSERT_TRUE(fresh.isConnected());
        EXPECT_EQ(fresh.ask("GET " + std::string(kLabelPath)), label);
    }
    EXPECT_TRUE(core_.awaitLogged("HTTP request from", 5));
}

}  // namespace

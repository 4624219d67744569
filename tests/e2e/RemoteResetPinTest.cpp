// A reset line driven from another controller: a Bx3GpioBus or a Bx3Gpio
// pointed at the running daemon's text protocol holds IB1 through its
// DEBUG.setReset property, as a production tester would.
#include "DaemonSession.h"

#include "support/TestNetworkNamespace.h"
#include "update/Bx3Gpio.h"
#include "update/Bx3GpioBus.h"

#include <string>

namespace {

class RemoteResetPinTest : public DaemonSession
{
protected:
    void startWithOperationalIb1()
    {
        ASSERT_NO_FATAL_FAILURE(startAndConnect());
        ASSERT_EQ(chassis().send("seat IB1 IB"), "ok");
        ASSERT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational"))
            << client_->ask("GET /SYS/IB1.Status");
    }
    // The daemon's own network, entered by a thread of the pin's own.
    std::string daemonNetwork() const { return "/proc/" + std::to_string(core_.pid()) + "/ns/net"; }
};

TEST_F(RemoteResetPinTest, TheBusHoldsAndReleasesASlotThroughTheDaemon)
{
    ASSERT_NO_FATAL_FAILURE(startWithOperationalIb1());
    const std::string network = daemonNetwork();
    Bx3GpioBus bus(IpV4Address("127.0.0.1"), network.c_str());
    unsigned int result = 99;
    runOnOwnThread([&] { result = bus.setStatePin(5, false).getLastError(); });
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Debug"))
        << client_->ask("GET /SYS/IB1.Status");
    EXPECT_EQ(client_->ask("GET /SYS/IB1/DEBUG.setReset"), "pw /SYS/IB1/DEBUG.setReset=false");

    runOnOwnThread([&] { result = bus.setStatePin(5, true).getLastError(); });
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational"));

    // A pin outside the table reaches nothing.
    runOnOwnThread([&] { result = bus.setStatePin(16, false).getLastError(); });
    EXPECT_EQ(result, Bx3GpioBus::kUnknownPin);
    EXPECT_EQ(client_->ask("GET /SYS/IB1.Status"), "pr /SYS/IB1.Status=Operational");
}

// The daemon's expander refuses the line: the SET answers an error, the
// remote pin's hold is not driven and the board stays as it was; once the
// expander answers again the same hold works.
TEST_F(RemoteResetPinTest, AHoldTheExpanderRefusesIsNotDriven)
{
    ASSERT_NO_FATAL_FAILURE(startWithOperationalIb1());
    const std::string network = daemonNetwork();
    Bx3Gpio pin(IpV4Address("127.0.0.1"), "/SYS/IB1/DEBUG.setReset", network.c_str());
    unsigned int result = 99;
    ASSERT_EQ(chassis().send("fault i2c-2:20 nack"), "ok");
    runOnOwnThread([&] { result = pin.clear().getLastError(); });
    ASSERT_EQ(chassis().send("fault i2c-2:20 none"), "ok");
    EXPECT_EQ(result, 2u);
    EXPECT_EQ(client_->ask("GET /SYS/IB1/DEBUG.setReset"), "pw /SYS/IB1/DEBUG.setReset=true");
    EXPECT_EQ(client_->ask("GET /SYS/IB1.Status"), "pr /SYS/IB1.Status=Operational");

    runOnOwnThread([&] { result = pin.clear().getLastError(); });
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Debug"))
        << client_->ask("GET /SYS/IB1.Status");
}

}  // namespace

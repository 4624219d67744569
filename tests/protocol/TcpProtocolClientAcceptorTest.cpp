/*
 * Connects real loopback sockets to an acceptor and checks which connections get a client and
 * which are closed and logged. The port table and the address filter are static members of the
 * acceptor, so the fixture saves them, each test sets what it needs, and the tear-down puts them
 * back. The table decides the protocol of a connection by the local port, and the filter can
 * refuse the peer. A last test checks the table's initial content.
 */
#include "protocol/TcpProtocolClientAcceptor.h"

#include "DispatchTestSupport.h"

#include "protocol/IpFilterInterface.h"
#include "protocol/TcpProtocolClient.h"
#include "runtime/DatagramReader.h"
#include "runtime/SystemRoot.h"
#include "support/TcpTestPeer.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <memory>
#include <string>

namespace {

using dispatch_test::FakeCoordinator;

class RefusingFilter : public IpFilterInterface
{
public:
    bool isProtocolOnIpAllowed(IpV4Address, ProtocolType) override { return false; }
};

// An acceptor on a port of the kernel's choosing, entered into the port
// table as each case needs.
class TcpProtocolClientAcceptorTest : public ::testing::Test
{
protected:
    // The statics are saved before anything can fail, because GoogleTest runs TearDown even after
    // a fatal failure in SetUp and would restore them from here.
    void SetUp() override
    {
        savedMap_ = TcpProtocolClientAcceptor::protocolPortMap;
        savedFilter_ = TcpProtocolClientAcceptor::ipFilter;
        TcpProtocolClientAcceptor::ipFilter = &admitting_;
        ProtocolClient::messageCoordinatorInstance = &coordinator_;
        ASSERT_EQ(acceptor_.open(0, nullptr), 0);
    }
    void TearDown() override
    {
        TcpProtocolClientAcceptor::protocolPortMap = savedMap_;
        TcpProtocolClientAcceptor::ipFilter = savedFilter_;
        ProtocolClient::messageCoordinatorInstance = nullptr;
    }

    // Connects and has the acceptor take the connection.
    std::unique_ptr<TcpClientHandler> accept(TcpTestPeer& peer)
    {
        // The kernel completes the connection before it is accepted, so the peer can connect on
        // the same thread. The poll then makes sure that a connection is waiting. The caller owns
        // the handler returned, which is null when the connection gets no client.
        EXPECT_TRUE(peer.connectTo(acceptor_.getPort()));
        pollfd entry{acceptor_.getRawFileDescriptor(), POLLIN, 0};
        EXPECT_EQ(poll(&entry, 1, kTestWaitMs), 1);
        return std::unique_ptr<TcpClientHandler>(
            acceptor_.getNewClient(acceptor_.acceptConnection()));
    }

    std::map<unsigned short, ProtocolType> savedMap_;
    IpFilterInterface* savedFilter_ = nullptr;
    IpFilterInterface admitting_;
    FakeCoordinator coordinator_;
    TcpProtocolClientAcceptor acceptor_;
};

TEST_F(TcpProtocolClientAcceptorTest, ThePortTableGivesTheClientItsProtocol)
{
    for (ProtocolType type : {ProtocolType::BX3, ProtocolType::Debug}) {
        // The table can be filled only now, as the port number is known once the acceptor is open.
        TcpProtocolClientAcceptor::protocolPortMap = {{acceptor_.getPort(), type}};
        TcpTestPeer peer;
        std::unique_ptr<TcpClientHandler> handler = accept(peer);
        auto* client = dynamic_cast<TcpProtocolClient*>(handler.get());
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->getProtocolType(), type);
        EXPECT_EQ(client->getInterfaceType(), TcpProtocolClient::kInterfaceType);
        // The acceptor gives no name: the client numbers itself.
        EXPECT_EQ(std::string(client->getName().data()).rfind("ProtocolClient_", 0), 0u);
    }
}

TEST_F(TcpProtocolClientAcceptorTest, AConnectionThatGetsNoClientIsClosedAtOnce)
{
    struct Case
    {
        const char* name;
        std::map<unsigned short, ProtocolType> table;
        bool refuse;
        // A string rather than a literal, since one case builds its text from the port number.
        // That text stops before the peer's own port, which is not known in advance.
        std::string logLine;
    } cases[] = {
        {"a port not in the table", {}, false, "Port not supported!"},
        // A protocol without a personality could take no command.
        {"a protocol without a personality",
         {{acceptor_.getPort(), ProtocolType::BX2}},
         false,
         "Port not supported!"},
        {"a peer the filter refuses",
         {{acceptor_.getPort(), ProtocolType::BX3}},
         true,
         "Connection not allowed on port " + std::to_string(acceptor_.getPort()) +
             " from 127.0.0.1:"},
    };
    RefusingFilter refusing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new reader, opened before the connection is made. The first two cases
        // expect the same text, so a message left from one must not satisfy the next.
        DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
        TcpProtocolClientAcceptor::protocolPortMap = c.table;
        TcpProtocolClientAcceptor::ipFilter = c.refuse ? &refusing : &admitting_;
        TcpTestPeer peer;
        EXPECT_EQ(accept(peer), nullptr);
        // No handler exists to close the socket later, so the peer must see the end of the
        // connection without any further call.
        EXPECT_TRUE(peer.waitForEnd());
        EXPECT_TRUE(log.waitFor(c.logLine));
    }
}

// An entry in this table does not mean that connections are served: BX2 has one here, yet the test
// above shows it refused for want of a personality.
TEST(TcpProtocolClientAcceptor, TheInitialTableHoldsTheFourProtocolPorts)
{
    const auto saved = TcpProtocolClientAcceptor::protocolPortMap;
    // Cleared first, so that the comparison shows only what the initialisation enters.
    TcpProtocolClientAcceptor::protocolPortMap.clear();
    TcpProtocolClientAcceptor::initProtocolPortMap();
    EXPECT_EQ(TcpProtocolClientAcceptor::protocolPortMap,
              (std::map<unsigned short, ProtocolType>{{666, ProtocolType::Debug},
                                                      {1123, ProtocolType::P2},
                                                      {6107, ProtocolType::BX3},
                                                      {10001, ProtocolType::BX2}}));
    // There is no fixture here to restore the table. The check above is not a fatal one, so this
    // line runs even when it fails.
    TcpProtocolClientAcceptor::protocolPortMap = saved;
}

}  // namespace

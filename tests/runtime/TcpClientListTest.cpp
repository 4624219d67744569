/*
 * Tests which peers TcpClientList::admits() lets in under given limits. The lists are filled with
 * PeerClient objects, whose streams report a chosen address without a network connection, and are
 * then asked about one more address. The answer depends on how many network and loopback clients
 * are held already and on how many of them share the address asked about.
 */
#include "runtime/TcpClientList.h"

#include "runtime/Epoll.h"
#include "runtime/SocketAddress.h"
#include "runtime/TcpClientHandler.h"
#include "runtime/TcpStream.h"

#include <gtest/gtest.h>

#include <sys/eventfd.h>

#include <string>
#include <vector>

namespace {

// A client whose stream is a stand-in descriptor with the peer's address.
class PeerClient : public TcpClientHandler
{
public:
    explicit PeerClient(const char* address)
        : TcpClientHandler(new TcpStream(::eventfd(0, EFD_CLOEXEC), peerOf(address)))
    {}
    Input processIncomingData() override { return Input::Taken; }
    void handler() override {}

private:
    // The one static object is overwritten by the next call, so the returned pointer stands for
    // this address only until then.
    static const SocketAddress* peerOf(const char* address)
    {
        static SocketAddress peer;
        peer = SocketAddress(address, 6107);
        return &peer;
    }
};

// Network and loopback peers each have their slots and share a few more;
// one network address holds no more than its own limit.
TEST(TcpClientList, AdmitsEachKindOfPeerToItsSlotsAndTheSharedOnes)
{
    const TcpClientLimits limits{3, 1, 2};
    struct Case
    {
        const char* name;
        std::vector<const char*> held;
        const char* peer;
        TcpAdmission expected;
    } cases[] = {
        {"an empty list", {}, "192.168.0.1", TcpAdmission::Admitted},
        {"loopback while the network holds its slots",
         {"192.168.0.1", "192.168.0.2", "192.168.0.3"},
         "127.0.0.1",
         TcpAdmission::Admitted},
        {"the network beyond its slots",
         {"192.168.0.1", "192.168.0.2", "192.168.0.3"},
         "192.168.0.4",
         TcpAdmission::Full},
        {"loopback beyond its slots",
         {"127.0.0.1", "127.0.0.2", "127.0.0.1"},
         "127.0.0.1",
         TcpAdmission::Full},
        {"the network into the shared slot",
         {"127.0.0.1", "127.0.0.1", "192.168.0.1"},
         "192.168.0.2",
         TcpAdmission::Admitted},
        {"every slot, the shared one too",
         {"192.168.0.1", "192.168.0.2", "192.168.0.3", "127.0.0.1"},
         "127.0.0.1",
         TcpAdmission::Full},
        {"an address at its own limit",
         {"192.168.0.1", "192.168.0.1"},
         "192.168.0.1",
         TcpAdmission::PeerFull},
        {"another address beside it",
         {"192.168.0.1", "192.168.0.1"},
         "192.168.0.2",
         TcpAdmission::Admitted},
        {"loopback has no address limit",
         {"127.0.0.1", "127.0.0.1"},
         "127.0.0.1",
         TcpAdmission::Admitted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the list, which is given its address, so that it is destroyed after the
        // list.
        Epoll epoll;
        TcpClientList list(&epoll, limits);
        for (const char* address : c.held) {
            list.addClient(new PeerClient(address));
        }
        // The port differs from the 6107 of the held clients, so PeerFull can only come from
        // comparing addresses without ports.
        EXPECT_EQ(list.admits(SocketAddress(c.peer, 40000)), c.expected);
    }
}

TEST(TcpClientList, WithoutAddressLimitOrSharedSlotsAnyPeerFillsTheList)
{
    Epoll epoll;
    // With both other limits at zero, a second client from the same address is admitted, and two
    // clients fill the list for loopback as well.
    TcpClientList list(&epoll, TcpClientLimits{2, 0, 0});
    list.addClient(new PeerClient("192.168.0.1"));
    EXPECT_EQ(list.admits(SocketAddress("192.168.0.1", 1)), TcpAdmission::Admitted);
    list.addClient(new PeerClient("192.168.0.1"));
    EXPECT_EQ(list.admits(SocketAddress("192.168.0.1", 1)), TcpAdmission::Full);
    EXPECT_EQ(list.admits(SocketAddress("127.0.0.1", 1)), TcpAdmission::Full);
}

}  // namespace

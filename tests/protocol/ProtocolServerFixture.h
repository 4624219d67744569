#pragma once

// The protocol server as the daemon runs it: ProtocolHandler with its
// PROTOCOL node under /MANAGEMENT/NETWORK of the protocol test tree, the
// coordinator and "BX3-0", and "ClientHandler" listening on 6107 and 666
// inside a network namespace of the test's own, so that tests running at
// the same time can all use the fixed ports.

#include "DispatchTestSupport.h"

#include "objecttree/Bx3Node.h"
#include "protocol/MessageCoordinator.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/ProtocolClient.h"
#include "protocol/ProtocolHandler.h"
#include "protocol/TcpProtocolClientAcceptor.h"
#include "support/TcpTestPeer.h"
#include "support/TestNetworkNamespace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace protocol_server_test {

constexpr unsigned short kBx3Port = 6107;
constexpr unsigned short kDebugPort = 666;

class ProtocolServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ns_.isReady());
        NotificationGenerator::getInstance()->reset();
        management_ = std::make_shared<Bx3Node>("MANAGEMENT");
        network_ = std::make_shared<Bx3Node>("NETWORK");
        tree_.root->addChildNode(management_);
        management_->addChildNode(network_);
        ASSERT_TRUE(ProtocolHandler::init(network_, ns_.getPath()));
        NotificationGenerator::getInstance()->enableNotifications();
    }

    void TearDown() override
    {
        if (started_) {
            ProtocolHandler::getInstance()->stop();
        }
        // The clients leave the coordinator as the handler goes; the
        // coordinator follows.
        ProtocolHandler::destroyInstance();
        MessageCoordinator::destroy();
        NotificationGenerator::getInstance()->reset();
        ProtocolClient::messageCoordinatorInstance = nullptr;
        TcpProtocolClientAcceptor::initProtocolPortMap();
        TcpProtocolClientAcceptor::portBX3 = kBx3Port;
    }

    // Starts the server from a thread of its own: opening the listeners
    // moves the starting thread into the namespace for good.
    int startServer()
    {
        int result = -1;
        runOnOwnThread([&] { result = ProtocolHandler::getInstance()->start(); });
        started_ = true;
        return result;
    }

    // The peer's socket is made inside the namespace; the test thread uses
    // it from outside.
    bool connect(TcpTestPeer& peer, unsigned short port = kBx3Port)
    {
        bool connected = false;
        ns_.runInside([&] { connected = peer.connectTo(port); });
        return connected;
    }

    // Sends the request and reads until the answer ends as expected.
    static std::string exchange(TcpTestPeer& peer, const std::string& request,
                                const std::string& ending)
    {
        if (!peer.send(request)) {
            return "(send failed)";
        }
        return peer.receiveUntil(ending, kTestWaitMs);
    }

    TestNetworkNamespace ns_;
    dispatch_test::FixtureTree tree_;
    std::shared_ptr<Bx3Node> management_;
    std::shared_ptr<Bx3Node> network_;
    bool started_ = false;
};

}  // namespace protocol_server_test

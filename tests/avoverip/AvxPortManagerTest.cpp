// The AVX port manager against the stand-in server: which ports exist, when
// settings are pulled, and how the ports follow the server's reports.
#include "AvxPortsFixture.h"
#include "avoverip/AvxPortError.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using bxr::blueriver::AvxPort;
using bxr::blueriver::AvxPortError;
using bxr::blueriver::DeviceId;
using Event = sim::AvOverIpServer::Event;

class AvxPortManagerTest : public AvxPortsFixture
{
};

TEST_F(AvxPortManagerTest, OnlyAValidIdMakesAPort)
{
    // The last text has eleven digits, one short of the twelve in an id such as 020000030001.
    for (const char* text : {"000000000000", "", "02000003000"}) {
        EXPECT_FALSE(manager_->watchAvxPort(DeviceId(text))) << text;
        EXPECT_FALSE(manager_->getAvxPort(DeviceId(text))) << text;
    }
    EXPECT_EQ(manager_->getPortCount(), 0u);
    // A refused id must not reach the server either, so no pull for it may be among the frames.
    EXPECT_EQ(countFrames("avx rx get 000000000000 settings"), 0u);
}

TEST_F(AvxPortManagerTest, APortIsSharedWhileHeldAndMadeAfreshOnceReleased)
{
    std::shared_ptr<AvxPort> first = settled(1);
    std::shared_ptr<AvxPort> second = manager_->watchAvxPort(chip(1));
    EXPECT_EQ(first, second);
    EXPECT_EQ(manager_->getAvxPort(chip(1)), first);
    EXPECT_EQ(manager_->getPortCount(), 1u);
    // Its data arriving is not a reason for another pull.
    EXPECT_EQ(countFrames(pulled(chip(1))), 1u);
    EXPECT_EQ(countFrames(pulled(receiver(1))), 1u);
    EXPECT_TRUE(first->connected.get());
    EXPECT_TRUE(first->active.get());
    EXPECT_TRUE(first->audioPresent.get());
    // The peer's id and flags can be read without a wait, because settled() returns only after the
    // peer's data set remoteConnected.
    EXPECT_EQ(first->getRemoteDeviceId(), receiver(1));
    EXPECT_TRUE(first->getDeviceInfoCopy().isTransmitter);
    EXPECT_FALSE(first->getDeviceInfoCopy().isReceiver);

    // Two pointers hold the one port, so the count stays 1 after the first goes and falls to 0
    // with the second. The manager's own record does not keep a port alive.
    first.reset();
    EXPECT_EQ(manager_->getPortCount(), 1u);
    second.reset();
    EXPECT_EQ(manager_->getPortCount(), 0u);
    EXPECT_FALSE(manager_->getAvxPort(chip(1)));
    std::shared_ptr<AvxPort> again = settled(1);
    // A second pull shows that the port was built anew and did not come back with its old data.
    EXPECT_EQ(countFrames(pulled(chip(1))), 2u);
}

TEST_F(AvxPortManagerTest, APortFollowsItsPeerAndTheDataOfDevicesNobodyWatches)
{
    std::shared_ptr<AvxPort> port = settled(2);
    // The receiver goes and comes back: only the peer flag of the port moves.
    ASSERT_TRUE(server_.pushEvent(Event::DeviceDisconnected, receiver(2).toString()));
    ASSERT_TRUE(waitUntil([&] { return !port->remoteConnected.get(); }));
    EXPECT_TRUE(port->connected.get());
    ASSERT_TRUE(server_.pushEvent(Event::DeviceInfoAvailable, receiver(2).toString()));
    ASSERT_TRUE(waitUntil([&] { return port->remoteConnected.get(); }));
    // The manager used the receiver's data to set the peer flag, but hearing of a device must not
    // make a port for it.
    EXPECT_FALSE(manager_->getAvxPort(receiver(2)));

    // A new peer: the flag drops until the new peer's data arrive.
    sim::AvOverIpServer::Device device;
    // The stored device is fetched and only its peer changed, so its other settings stay as they
    // were.
    ASSERT_TRUE(server_.findDevice(chip(2).toString(), &device));
    device.peer = receiver(3).toString();
    // Stored before the event is pushed, since the pull that the event sets off must already read
    // the new peer.
    server_.setDevice(device);
    ASSERT_TRUE(server_.pushEvent(Event::SettingsChanged, chip(2).toString()));
    ASSERT_TRUE(waitForFrame(pulled(receiver(3))));
    // The id is awaited before the flag. The flag may still be true from the old peer, so waiting
    // for it alone could end too early.
    ASSERT_TRUE(waitUntil([&] { return port->getRemoteDeviceId() == receiver(3); }));
    ASSERT_TRUE(waitUntil([&] { return port->remoteConnected.get(); }));

    // No peer: remote commands are refused, whatever the flag says.
    device.peer = "000000000000";
    server_.setDevice(device);
    ASSERT_TRUE(server_.pushEvent(Event::SettingsChanged, chip(2).toString()));
    ASSERT_TRUE(waitUntil([&] { return !port->getRemoteDeviceId().isValid(); }));
    port->remoteConnected.set(true);
    auto ignore = [](rapidjson::Value&) {};
    EXPECT_EQ(port->setRemoteProperty("a", "b", ignore, ignore), AvxPortError::RemoteIdNotValid);
}

TEST_F(AvxPortManagerTest, LosingTheServerClearsThePortsAndItsReturnPullsEachOnce)
{
    std::shared_ptr<AvxPort> one = settled(1);
    std::shared_ptr<AvxPort> two = settled(2);
    server_.dropConnections();
    // Frames of the first connection count as well, so a total of 2 means one handshake, and below
    // one pull per chip, since the drop.
    ASSERT_TRUE(waitForFrame(kHandshakeTx, 2));
    ASSERT_TRUE(waitForFrame(pulled(chip(1)), 2));
    ASSERT_TRUE(waitForFrame(pulled(chip(2)), 2));
    for (const auto& port : {one, two}) {
        EXPECT_TRUE(waitUntil([&] { return port->remoteConnected.get(); }));
        EXPECT_TRUE(port->connected.get());
    }
    // The waits above are content with two pulls or more; the exact count also rules out a third.
    EXPECT_EQ(countFrames(pulled(chip(1))), 2u) << "chip";
    EXPECT_EQ(countFrames(pulled(receiver(1))), 2u) << "receiver";

    // Held away: every port reads disconnected and peerless.
    ASSERT_TRUE(server_.setRefusing(true));
    server_.dropConnections();
    ASSERT_TRUE(waitUntil([&] { return !one->connected.get() && !two->connected.get(); }));
    for (const auto& port : {one, two}) {
        EXPECT_FALSE(port->remoteConnected.get());
        EXPECT_EQ(port->getRemoteDeviceId().toString(), "000000000000");
        // Losing the server clears the presence flags and the peer, but active keeps its last
        // value.
        EXPECT_TRUE(port->active.get());
    }
    ASSERT_TRUE(server_.setRefusing(false));
}

TEST_F(AvxPortManagerTest, AFailedPullChangesNothing)
{
    // Taken away before the port is watched, so the first pull asks for a device the server does
    // not have. The second pull below fails by a set fault instead, which covers both ways to
    // fail.
    server_.removeDevice(chip(4).toString());
    std::shared_ptr<AvxPort> port = manager_->watchAvxPort(chip(4));
    ASSERT_TRUE(waitForFrame(pulled(chip(4))));
    server_.setFault(sim::AvOverIpServer::Fault::Error, 1);
    manager_->pullAvxPortSettings(chip(4));
    ASSERT_TRUE(waitForFrame(pulled(chip(4)), 2));
    // The answers are in once a later command's is.
    const std::shared_ptr<AvxPort> later = settled(1);
    EXPECT_FALSE(port->connected.get());
    EXPECT_EQ(port->getRemoteDeviceId().toString(), "000000000000");
}

}  // namespace

// The AVXPORT node of a port over the stand-in server: its read-only
// mirrors and its six methods, whose answers come into "CmdResult".
#include "AvxPortsFixture.h"
#include "avoverip/AvxPortNode.h"
#include "objecttree/ArgumentList.h"
#include "objecttree/Method.h"
#include "objecttree/Property.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using bxr::blueriver::AvxPort;
using bxr::blueriver::AvxPortNode;

// Each test fills port_ and node_ itself, because some need a settled port and one watches the
// data arrive through the node.
class AvxPortNodeTest : public AvxPortsFixture
{
protected:
    // The ports go before their manager.
    void TearDown() override
    {
        // The node holds the port as well, so letting go of port_ alone would keep the port alive
        // past its manager.
        node_.reset();
        port_.reset();
        AvxPortsFixture::TearDown();
    }
    std::string value(const std::string& property) const
    {
        // A property that is not found reads as empty text and fails nothing here; the comparison
        // in the test has to notice it.
        std::string text;
        const std::shared_ptr<Property> found = node_->getPropertyPointer(property.c_str());
        if (found) {
            EXPECT_EQ(found->getValueText(text), BX3_OK);
        }
        return text;
    }
    // The error code; `output` gets the method's answer text.
    Bx3ErrorCodes_t call(const char* method, const std::vector<std::string>& arguments)
    {
        ArgumentList list;
        for (const std::string& argument : arguments) {
            list.pushBackElement(argument.c_str());
        }
        // Starts empty, so a method that writes no answer leaves output_ as "" and not as the text
        // of an earlier call.
        char text[64] = "";
        const Bx3ErrorCodes_t code =
            node_->getMethodPointer(method)->call(&list, text, sizeof text);
        output_ = text;
        return code;
    }

    std::shared_ptr<AvxPort> port_;
    std::shared_ptr<AvxPortNode> node_;
    std::string output_;
};

TEST_F(AvxPortNodeTest, TheNodeMirrorsItsPortAndIsNamedAfterItsChipByDefault)
{
    port_ = manager_->watchAvxPort(chip(1));
    // With an empty name the node takes the chip's id as its name; the last check of this test
    // passes a name and gets that one.
    node_ = std::make_shared<AvxPortNode>(port_, "");
    EXPECT_STREQ(node_->getName(), "020000030001");
    EXPECT_EQ(value("DeviceId"), "020000030001");
    EXPECT_TRUE(node_->getPropertyPointer("Connected")->isReadOnly());
    // The peer's flag comes last, after the port's own settings and the peer's data, so the other
    // values can be read without waiting.
    ASSERT_TRUE(waitUntil([&] { return value("RemoteConnected") == "true"; }));
    EXPECT_EQ(value("Connected"), "true");
    EXPECT_EQ(value("RemoteDeviceId"), "020000030101");
    EXPECT_EQ(value("IsTransmitter"), "true");
    EXPECT_EQ(value("IsReceiver"), "false");
    EXPECT_EQ(value("Active"), "true");
    EXPECT_EQ(value("AudioPresent"), "true");
    // Set on the port directly, with no server report, to show that the node follows the port
    // itself.
    port_->audioPresent.set(false);
    EXPECT_EQ(value("AudioPresent"), "false");
    EXPECT_STREQ(std::make_shared<AvxPortNode>(port_, "AVXPORT1")->getName(), "AVXPORT1");
}

TEST_F(AvxPortNodeTest, MethodsAnswerAtOnceAndTheServerLaterInCmdResult)
{
    port_ = settled(1);
    node_ = std::make_shared<AvxPortNode>(port_, "AVXPORT1");
    // BX3_OK with an empty output_ says only that the command went out. Its outcome is read from
    // CmdResult once the server has answered.
    EXPECT_EQ(call("setProperty", {"streams[HDMI:0].configuration.remove_audio", "true"}), BX3_OK);
    EXPECT_EQ(output_, "");
    ASSERT_TRUE(waitUntil([&] {
        return value("CmdResult") ==
               "set local success streams[HDMI:0].configuration.remove_audio -> true result: null";
    })) << value("CmdResult");
    std::string stored;
    EXPECT_TRUE(server_.findProperty(chip(1).toString(),
                                     "streams[HDMI:0].configuration.remove_audio", &stored));
    EXPECT_EQ(stored, "true");

    // A long answer passes line by line; its last line stays.
    EXPECT_EQ(call("getProperty", {"settings"}), BX3_OK);
    // The answer is written to CmdResult one line after another, so a poll can miss the earlier
    // ones. Only the closing brace is sure to be seen.
    ASSERT_TRUE(waitUntil([&] { return value("CmdResult") == "}"; })) << value("CmdResult");

    server_.setFault(sim::AvOverIpServer::Fault::Error, 1);
    EXPECT_EQ(call("sendRemoteCustomCommand", {"reboot %s"}), BX3_OK);
    ASSERT_TRUE(waitUntil([&] {
        // Only the start is compared, as the rest is the server's error text. Two blanks follow
        // the arrow because this command has no value to show there.
        return value("CmdResult").rfind("custom remote fail reboot %s ->  result: {", 0) == 0;
    })) << value("CmdResult");
    // The frame carries the peer's id in place of %s, while CmdResult repeats the command as it
    // was typed.
    EXPECT_TRUE(waitForFrame("avx rx reboot 020000030101"));
}

TEST_F(AvxPortNodeTest, RefusedCommandsAndUnsafeArgumentsSendNothing)
{
    port_ = settled(1);
    node_ = std::make_shared<AvxPortNode>(port_, "AVXPORT1");
    // Taken once the port has settled, so its pulls are already counted and any growth by the end
    // would come from a refused command.
    const size_t before = frames().size();
    // A blank or tab in a property name is refused, and so is a line break in a value or a custom
    // command. Blanks alone are fine in a custom command, as "reboot %s" above shows.
    const struct
    {
        const char* method;
        std::vector<std::string> arguments;
    } unsafe[] = {
        {"setProperty", {"a b", "1"}},        {"setProperty", {"a", "1\nreboot"}},
        {"setRemoteProperty", {"a\tb", "1"}}, {"getProperty", {"settings\r"}},
        {"getRemoteProperty", {"a b"}},       {"sendCustomCommand", {"get %s settings\nreboot"}},
    };
    for (const auto& c : unsafe) {
        EXPECT_EQ(call(c.method, c.arguments), BX3_INVALID_VALUE) << c.method;
    }
    // The arguments are good from here on and the port's state is what refuses. That gives
    // BX3_INTERNAL_ERROR, with the port's reason as the answer text.
    port_->remoteDeviceId.set(bxr::blueriver::DeviceId());
    EXPECT_EQ(call("getRemoteProperty", {"settings"}), BX3_INTERNAL_ERROR);
    EXPECT_EQ(output_, "RemoteIdNotValid");
    port_->connected.set(false);
    EXPECT_EQ(call("setProperty", {"a", "b"}), BX3_INTERNAL_ERROR);
    EXPECT_EQ(output_, "NotConnected");
    EXPECT_EQ(value("CmdResult"), "NotConnected");
    EXPECT_EQ(frames().size(), before);
}

TEST_F(AvxPortNodeTest, ANodeDroppedWhileItsCommandIsOutKeepsItsPortUntilTheAnswer)
{
    port_ = settled(1);
    node_ = std::make_shared<AvxPortNode>(port_, "AVXPORT1");
    // With this fault the server reports PROCESSING and holds the final answer back until
    // completeRequests(), which keeps the command open while the node is dropped.
    server_.setFault(sim::AvOverIpServer::Fault::Processing, 1);
    EXPECT_EQ(call("getProperty", {"settings"}), BX3_OK);
    // Waits until the server has taken the command, so that the pointers below are dropped while
    // an answer is still owed.
    ASSERT_TRUE(waitUntil([&] {
        for (const std::string& frame : frames()) {
            if (frame.find(R"("status":"PROCESSING")") != std::string::npos) {
                return true;
            }
        }
        return false;
    }));
    node_.reset();
    port_.reset();
    // The command's callbacks hold the node, which holds the port.
    EXPECT_EQ(manager_->getPortCount(), 1u);
    EXPECT_EQ(server_.completeRequests(), 1);
    // Once the answer is handled the callbacks are let go, and with them the node and then the
    // port. This happens some time after completeRequests() returns, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return manager_->getPortCount() == 0; }));
}

}  // namespace

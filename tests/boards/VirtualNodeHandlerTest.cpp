/*
 * Exercises the discovery of virtual nodes and the translation of their paths without a board,
 * using a sender that answers from a table. Discovery advances by repeated calls of
 * initVirtualNodes() until it returns true: GETVIRTUAL names the parents, then each parent is
 * opened and read. The "pv" lines of a read become children with a real path, and later
 * translations replace the virtual part of a path with it. Because the scripted answers are
 * complete when a command is returned, the tests need no threads or waiting.
 */
#include "boards/BoardCommand.h"
#include "boards/Bx3CommandSenderInterface.h"
#include "boards/MountedDevice.h"
#include "boards/VirtualNodeHandler.h"
#include "objecttree/ChildNodeNameList.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Counts as finished as soon as its response is processed, so the handler finds the answer ready
// at its next step.
class AnsweredCommand : public BoardCommand
{
public:
    AnsweredCommand(BX3OperationType operation, NodePath* path)
        : BoardCommand(&MountedDevice::bx3ResponseParser, &MountedDevice::bx3CommandGenerator, 0,
                       operation, path, String(), String())
    {}
    void processCommandResponse() override { setCommandFinished(); }
};

// Answers each asynchronous command at once from a table of texts by
// command line; what it sent is kept.
class ScriptedSender : public Bx3CommandSenderInterface
{
public:
    BoardCommand* sendCommandSync(BX3OperationType, NodePath*, String, String) override
    {
        return nullptr;
    }
    // The callback is ignored; the result is seen only through the returned command, to which the
    // sender keeps no pointer.
    BoardCommand* sendCommandAsync(BX3OperationType operation, NodePath* path, String, String,
                                   AsyncBoardCommand_CallbackType) override
    {
        auto* command = new AnsweredCommand(operation, path);
        // Skips the five characters in front of the command text, so that table keys read like
        // "GETVIRTUAL\r\n".
        const std::string line = command->getCommandString().data() + 5;
        sent.push_back(line);
        // A line missing from the table gets an empty answer, as the OPENs here do. The text must
        // be stored before the next call marks the command finished.
        command->saveRawResponse(String(answers[line].c_str()));
        command->processCommandResponse();
        return command;
    }

    // Keys are whole command lines, including the closing "\r\n".
    std::map<std::string, std::string> answers;
    std::vector<std::string> sent;
};

TEST(VirtualNodeHandler, TheDaemonsEmptyListKnowsNoVirtualNode)
{
    // The null sender is enough because no discovery is started here.
    VirtualNodeHandler handler(nullptr, &MountedDevice::bx3ResponseParser);
    NodePath path("/MEDIA/VIDEO");
    EXPECT_FALSE(handler.isVirtualChildNode(&path, String("I1")));
    ChildNodeNameList children;
    children.addChildNodeName("I1");
    handler.getVirtualChildNodes(path, &children);
    EXPECT_EQ(children.getElementCount(), 1U);
    // -1 stands for a parent that is not known, as opposed to 0 for a known parent without virtual
    // children.
    EXPECT_EQ(handler.getNumberOfVirtualChildNodes(path), -1);
    handler.handleVirtualNodeParentChange(String("/MEDIA/VIDEO"), String("I1"), String("/X"));
    EXPECT_FALSE(handler.hasVirtualNodes());
    NodePath unchanged("/MEDIA/VIDEO/I1");
    // A path with nothing to translate is a success and stays as it is.
    EXPECT_TRUE(handler.translateVirtualToRealNodePath(&unchanged));
    EXPECT_STREQ(unchanged.getFullPath().data(), "/MEDIA/VIDEO/I1");
}

class VirtualNodeDiscovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sender_.answers["GETVIRTUAL\r\n"] = "n- /PORTS\r\nn- /EMPTY\r\n";
        // P1 has a real path and Gone an empty one; Count is an ordinary "pr" property and must
        // not become a child.
        sender_.answers["GET /PORTS.*\r\n"] =
            "pv /PORTS.P1=/MEDIA/VIDEO/I1\r\npv /PORTS.Gone=\r\npr /PORTS.Count=2\r\n";
        sender_.answers["GET /EMPTY.*\r\n"] = "pr /EMPTY.x=1\r\n";
        int steps = 0;
        // The limit keeps a discovery that never finishes from hanging the test; the ASSERT then
        // reports it.
        while (!handler_.initVirtualNodes() && ++steps < 100) {
        }
        ASSERT_LT(steps, 100);
    }

    // Declared before handler_, which holds its address: members are destroyed in reverse order,
    // so the sender outlives the handler.
    ScriptedSender sender_;
    VirtualNodeHandler handler_{&sender_, &MountedDevice::bx3ResponseParser};
};

TEST_F(VirtualNodeDiscovery, OpensAndReadsEveryParentInTurn)
{
    EXPECT_EQ(sender_.sent,
              (std::vector<std::string>{"GETVIRTUAL\r\n", "OPEN /PORTS\r\n", "GET /PORTS.*\r\n",
                                        "OPEN /EMPTY\r\n", "GET /EMPTY.*\r\n"}));
    EXPECT_TRUE(handler_.hasVirtualNodes());
    // P1 and Gone both count, although Gone leads nowhere.
    EXPECT_EQ(handler_.getNumberOfVirtualChildNodes(NodePath("/PORTS")), 2);
    EXPECT_EQ(handler_.getNumberOfVirtualChildNodes(NodePath("/EMPTY")), 0);
    NodePath parent("/PORTS");
    EXPECT_TRUE(handler_.isVirtualChildNode(&parent, String("P1")));
    EXPECT_FALSE(handler_.isVirtualChildNode(&parent, String("Count")));
}

TEST_F(VirtualNodeDiscovery, TranslatesPathsThroughVirtualChildren)
{
    // Only the "/PORTS/P1" part is replaced; "/STATUS" below it is kept.
    NodePath below("/PORTS/P1/STATUS");
    EXPECT_TRUE(handler_.translateVirtualToRealNodePath(&below));
    EXPECT_STREQ(below.getFullPath().data(), "/MEDIA/VIDEO/I1/STATUS");
    NodePath child("/PORTS/P1");
    EXPECT_TRUE(handler_.translateVirtualToRealNodePath(&child));
    EXPECT_STREQ(child.getFullPath().data(), "/MEDIA/VIDEO/I1");
    NodePath parent("/PORTS");
    EXPECT_TRUE(handler_.translateVirtualToRealNodePath(&parent));
    EXPECT_STREQ(parent.getFullPath().data(), "/PORTS");
    // Gone is a virtual child without a real path, so translation fails and leaves the path
    // untouched.
    NodePath nowhere("/PORTS/Gone/X");
    EXPECT_FALSE(handler_.translateVirtualToRealNodePath(&nowhere));
    EXPECT_STREQ(nowhere.getFullPath().data(), "/PORTS/Gone/X");

    // Points P1 at another real node without a new discovery.
    handler_.handleVirtualNodeParentChange(String("/PORTS"), String("P1"),
                                           String("/MEDIA/VIDEO/I2"));
    NodePath moved("/PORTS/P1");
    EXPECT_TRUE(handler_.translateVirtualToRealNodePath(&moved));
    EXPECT_STREQ(moved.getFullPath().data(), "/MEDIA/VIDEO/I2");

    handler_.clearVirtualNodes();
    EXPECT_FALSE(handler_.hasVirtualNodes());
    EXPECT_EQ(handler_.getNumberOfVirtualChildNodes(NodePath("/PORTS")), -1);
}

// An answer with an error line counts as no answer: neither the names
// before the error nor the children before it are taken.
TEST(VirtualNodeHandler, AnAnswerWithAnErrorLineAddsNothing)
{
    // In the first case the list itself fails, so no parent is known (-1) and nothing is opened.
    // In the second the parent is known but its read fails, so it has 0 children although P1 came
    // before the error.
    struct Case
    {
        const char* list;
        const char* read;
        std::vector<std::string> sent;
        int ports;
    } const cases[] = {
        {"n- /PORTS\r\nnE /X %E007: Access denied\r\n", "", {"GETVIRTUAL\r\n"}, -1},
        {"n- /PORTS\r\n",
         "pv /PORTS.P1=/MEDIA/VIDEO/I1\r\npE /PORTS.P2 %E007: Access denied\r\n",
         {"GETVIRTUAL\r\n", "OPEN /PORTS\r\n", "GET /PORTS.*\r\n"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        ScriptedSender sender;
        sender.answers["GETVIRTUAL\r\n"] = c.list;
        sender.answers["GET /PORTS.*\r\n"] = c.read;
        VirtualNodeHandler handler(&sender, &MountedDevice::bx3ResponseParser);
        int steps = 0;
        while (!handler.initVirtualNodes() && ++steps < 100) {
        }
        ASSERT_LT(steps, 100);
        EXPECT_EQ(sender.sent, c.sent);
        EXPECT_EQ(handler.getNumberOfVirtualChildNodes(NodePath("/PORTS")), c.ports);
        NodePath child("/PORTS/P1");
        EXPECT_TRUE(handler.translateVirtualToRealNodePath(&child));
        EXPECT_STREQ(child.getFullPath().data(), "/PORTS/P1");
    }
}

TEST(VirtualNodeHandler, ADiscoveryWithoutCommandsEndsAtOnce)
{
    // A sender that makes no command: the device's own.
    class NoCommands : public ScriptedSender
    {
    public:
        BoardCommand* sendCommandAsync(BX3OperationType, NodePath*, String, String,
                                       AsyncBoardCommand_CallbackType) override
        {
            return nullptr;
        }
    } none;
    VirtualNodeHandler discovering(&none, &MountedDevice::bx3ResponseParser);
    // The first step gets no command back and reports that it is not done; the second ends the
    // discovery with nothing found, rather than waiting for an answer.
    EXPECT_FALSE(discovering.initVirtualNodes());
    EXPECT_TRUE(discovering.initVirtualNodes());
    EXPECT_FALSE(discovering.hasVirtualNodes());
}

}  // namespace

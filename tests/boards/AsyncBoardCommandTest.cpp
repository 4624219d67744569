/*
 * Feeds board answers to commands as plain text, with no board behind them, and checks the
 * resulting descriptor and what the handler hears. A test saves the raw answer and then processes
 * it: the answer is read into the descriptor, the handler is told of the end, the finished flag is
 * set, and a callback follows if a callback type was chosen. An error code set beforehand stands
 * in for a timeout or an answer that did not come. Parsing and signalling can also be called
 * separately.
 */
#include "boards/AsyncBoardCommand.h"
#include "boards/AsyncCommandHandlerInterface.h"
#include "boards/MountedDevice.h"
#include "objecttree/NodePath.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What the handler was told, and whether the command had finished by then.
class RecordingAsyncHandler : public AsyncCommandHandlerInterface
{
public:
    void asyncCommandFinished(AsyncBoardCommand* command) override
    {
        calls.push_back(std::string("finished, flag ") + flag(command));
    }
    void asyncCommandCallback(AsyncBoardCommand* command) override
    {
        calls.push_back(std::string("callback, flag ") + flag(command));
    }

    std::vector<std::string> calls;

private:
    static const char* flag(const AsyncBoardCommand* command)
    {
        // Read during the call, so the recorded text shows whether the flag was already set at
        // that moment.
        return command->hasCommandFinished() ? "set" : "clear";
    }
};

std::unique_ptr<AsyncBoardCommand> asyncCommand(BX3OperationType operation,
                                                AsyncCommandHandlerInterface* handler,
                                                const char* path = "/A", const char* name = "")
{
    // The path lives only until this function returns, while the command goes on, so the command
    // cannot rely on the pointer afterwards.
    const NodePath nodePath(path);
    return std::make_unique<AsyncBoardCommand>(
        handler, &MountedDevice::bx3ResponseParser, &MountedDevice::bx3CommandGenerator,
        String("/SYS/IB1/MNT"), 0x2A, operation, &nodePath, String(name), String(""));
}

// The lists of a descriptor as "a;b;", properties as "name=value;".
std::string names(const StringList& list)
{
    // Each entry ends with a semicolon, so an empty list gives an empty text and B and C give
    // "B;C;".
    std::string text;
    for (unsigned int i = 0; i < list.getElementCount(); ++i) {
        text += std::string(list.getElement(i)) + ";";
    }
    return text;
}
std::string propertyTexts(const PropertyDescriptorList& list)
{
    std::string text;
    for (unsigned int i = 0; i < list.getPropertyCount(); ++i) {
        const PropertyDescriptor* property = list.getPropertyDescriptorByIndex(i);
        text += std::string(property->name) + "=" + property->value + ";";
    }
    return text;
}

// One answer and what the descriptor must hold afterwards. An empty text means that the list or
// name stays empty, which is how a row shows that lines of another kind are ignored.
struct AnswerCase
{
    const char* what;
    BX3OperationType operation;
    // The answer block as the link hands it over.
    const char* answer;
    int result;
    const char* children;
    const char* properties;
    const char* methods;
    // "name=return value" of a CALL.
    const char* call;
    // Whether the node is named as the properties' node.
    bool propertyNode;
};

// Googletest finds this through the argument's namespace; without it a failure would print the
// struct as raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.what;
}

// Googletest needs these names to be unique and made of letters, digits and underscores, so the
// texts in what must still differ after the replacement. "manual, not kept" becomes
// manual__not_kept.
std::string answerCaseName(const ::testing::TestParamInfo<AnswerCase>& caseInfo)
{
    std::string name;
    for (const char* c = caseInfo.param.what; *c != '\0'; ++c) {
        // isalnum is undefined for negative values other than EOF, which a plain char can hold,
        // hence the cast.
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

class AsyncAnswer : public ::testing::TestWithParam<AnswerCase>
{
};

TEST_P(AsyncAnswer, FillsTheDescriptorByTheCommandsKind)
{
    const AnswerCase& c = GetParam();
    RecordingAsyncHandler handler;
    std::unique_ptr<AsyncBoardCommand> command = asyncCommand(c.operation, &handler);
    command->saveRawResponse(String(c.answer));
    command->processCommandResponse();

    const AsyncCommandDescriptor& d = command->getResponseCommandDescriptor();
    EXPECT_EQ(d.operation, static_cast<int>(c.operation));
    EXPECT_EQ(d.callbackType, 0);
    EXPECT_STREQ(d.nodePath.data(), "/A");
    EXPECT_EQ(d.resultCode, c.result);
    EXPECT_EQ(names(d.childNodes), c.children);
    EXPECT_EQ(propertyTexts(d.properties), c.properties);
    EXPECT_EQ(names(d.methodNames), c.methods);
    const std::string call = std::string(d.methodName.data()) + "=" + d.returnValue.data();
    // Without a call both the method name and the return value are empty, so the joined text is
    // just the equals sign.
    EXPECT_EQ(call, std::string(c.call).empty() ? "=" : c.call);
    // The rows for GET_PROPERTIES and GET_PROPERTY name the properties' node; GET_ALL fills
    // properties too but leaves it empty.
    EXPECT_STREQ(d.propertyNodePath.data(), c.propertyNode ? "/A" : "");
    EXPECT_EQ(handler.calls, std::vector<std::string>{"finished, flag clear"});
    EXPECT_TRUE(command->hasCommandFinished());
}

// The operation decides which lines count: for GET_PROPERTIES the pv line is dropped, and x=1 and
// y=2 remain. An error line turns its number into the result, so %E004 gives 4 for a set; two
// lines to a set or none to a call give 1. An unreadable error code gives 10, and the child read
// before it stays.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AsyncAnswer,
    ::testing::Values(
        AnswerCase{"children", GET_CHILD_NODES, "n- /A/B\r\nn- /A/C\r\n", 0, "B;C;", "", "", "",
                   false},
        AnswerCase{"properties", GET_PROPERTIES, "pr /A.x=1\r\npv /A.v=/B\r\npw /A.y=2\r\n", 0, "",
                   "x=1;y=2;", "", "", true},
        AnswerCase{"one property", GET_PROPERTY, "pw /A.x=1\r\n", 0, "", "x=1;", "", "", true},
        AnswerCase{"methods", GET_METHODS, "m- /A:go\r\nm- /A:stop\r\n", 0, "", "", "go;stop;", "",
                   false},
        AnswerCase{"everything", GET_ALL, "n- /A/B\r\npr /A.x=1\r\nm- /A:go\r\n", 0, "B;", "x=1;",
                   "go;", "", false},
        AnswerCase{"properties and methods without virtuals", GET_PROPERTIES_AND_METHODS,
                   "n- /A/B\r\npv /A.v=/B\r\npr /A.x=1\r\nm- /A:go\r\n", 0, "", "x=1;", "go;", "",
                   false},
        AnswerCase{"set", SET_PROPERTY, "pw /A.x=1\r\n", 0, "", "", "", "", false},
        AnswerCase{"refused set", SET_PROPERTY, "pE /A.x %E004: Invalid value\r\n", 4, "", "", "",
                   "", false},
        AnswerCase{"call", CALL_METHOD, "mO /A:go=done\r\n", 0, "", "", "", "go=done", false},
        AnswerCase{"manual, not kept", MAN_METHOD, "mm /A:go Goes.\r\n", 0, "", "", "", "", false},
        AnswerCase{"refused open", CPU_OPEN, "oE /A %E002: Not exists\r\n", 2, "", "", "", "",
                   false},
        AnswerCase{"close", CPU_CLOSE, "c- /A\r\n", 0, "", "", "", "", false},
        // Kinds whose answers are not read keep the result they had.
        AnswerCase{"client open", CLIENT_OPEN, "oE /A %E002: Not exists\r\n", 0, "", "", "", "",
                   false},
        AnswerCase{"virtual nodes", GET_VIRTUAL, "n- /A/V\r\n", 0, "", "", "", "", false},
        // Answers a board should never give.
        AnswerCase{"two lines to a set", SET_PROPERTY, "pw /A.x=1\r\npw /A.x=2\r\n", 1, "", "", "",
                   "", false},
        AnswerCase{"no line to a call", CALL_METHOD, "", 1, "", "", "", "", false},
        AnswerCase{"unreadable error code", GET_CHILD_NODES, "n- /A/B\r\nnE broken\r\n", 10, "B;",
                   "", "", "", false},
        AnswerCase{"bytes that are no answer", GET_ALL, "\x01\x7f{}\r\n=.:/\r\n\r\n", 0, "", "", "",
                   "", false}),
    answerCaseName);

TEST(AsyncBoardCommand, ATimedOutCommandIsNotReadAndSaysSo)
{
    RecordingAsyncHandler handler;
    std::unique_ptr<AsyncBoardCommand> command = asyncCommand(GET_CHILD_NODES, &handler);
    command->setCallbackType(ASYNC_CALLBACK_VIRTUAL_NODES);
    // This text would give the child B if it were read; the timeout set next prevents that.
    command->saveRawResponse(String("n- /A/B\r\n"));
    command->setErrorCode(BX3_TIMEOUT);
    command->processCommandResponse();

    const AsyncCommandDescriptor& d = command->getResponseCommandDescriptor();
    // Apart from the result code the descriptor keeps its defaults. callbackType is 0 although a
    // type was set and the callback is made, so after a timeout a handler cannot learn the type
    // from here.
    EXPECT_EQ(d.operation, 0);
    EXPECT_EQ(d.callbackType, 0);
    EXPECT_STREQ(d.nodePath.data(), "");
    EXPECT_EQ(d.childNodes.getElementCount(), 0U);
    EXPECT_EQ(d.resultCode, BX3_TIMEOUT);
    // Finished all the same, and told so.
    EXPECT_EQ(handler.calls,
              (std::vector<std::string>{"finished, flag clear", "callback, flag set"}));
}

TEST(AsyncBoardCommand, ACommandTheBoardNeverAnsweredIsNoSuccess)
{
    RecordingAsyncHandler handler;
    std::unique_ptr<AsyncBoardCommand> command = asyncCommand(GET_CHILD_NODES, &handler);
    // With no answer saved, the error code set beforehand becomes the result. Unlike after a
    // timeout, the operation is filled in.
    command->setErrorCode(BX3_NOT_EXISTS);
    command->processCommandResponse();
    const AsyncCommandDescriptor& d = command->getResponseCommandDescriptor();
    EXPECT_EQ(d.operation, static_cast<int>(GET_CHILD_NODES));
    EXPECT_EQ(d.resultCode, BX3_NOT_EXISTS);
    EXPECT_EQ(d.childNodes.getElementCount(), 0U);
}

TEST(AsyncBoardCommand, TheCallbackComesOnlyWithACallbackTypeAndAfterTheFlag)
{
    struct Case
    {
        AsyncBoardCommand_CallbackType type;
        std::vector<std::string> calls;
    };
    // The finished notice comes while the flag is still clear and the callback once it is set, so
    // a handler that asks hasCommandFinished() gets a different answer in each.
    const Case cases[] = {
        {ASYNC_CALLBACK_NONE, {"finished, flag clear"}},
        {ASYNC_CALLBACK_VIRTUAL_NODES, {"finished, flag clear", "callback, flag set"}},
    };
    for (const Case& c : cases) {
        RecordingAsyncHandler handler;
        std::unique_ptr<AsyncBoardCommand> command = asyncCommand(GET_VIRTUAL, &handler);
        command->setCallbackType(c.type);
        EXPECT_FALSE(command->hasCommandFinished());
        command->processCommandResponse();
        EXPECT_TRUE(command->hasCommandFinished());
        EXPECT_EQ(handler.calls, c.calls) << c.type;
        EXPECT_EQ(command->getResponseCommandDescriptor().callbackType, static_cast<int>(c.type));
    }
    // Without a handler nobody is told; the command still finishes.
    std::unique_ptr<AsyncBoardCommand> alone = asyncCommand(SET_PROPERTY, nullptr);
    // With a callback type set, both notifications have to cope with the null handler.
    alone->setCallbackType(ASYNC_CALLBACK_VIRTUAL_NODES);
    alone->processCommandResponse();
    EXPECT_TRUE(alone->hasCommandFinished());
    EXPECT_EQ(alone->getResponseCommandDescriptor().resultCode, BX3_SYNTAX_ERROR);
}

TEST(AsyncBoardCommand, KeepsItsLocalPathAndReadsAnAnswerOnce)
{
    RecordingAsyncHandler handler;
    std::unique_ptr<AsyncBoardCommand> command =
        asyncCommand(GET_PROPERTY, &handler, "/SYS/HEALTH", "Temp");
    // The local path puts the mount point before the node's path, while the command text uses the
    // node's path alone. The number 0x2A becomes the four-digit prefix 002A.
    EXPECT_STREQ(command->getLocalPath().data(), "/SYS/IB1/MNT/SYS/HEALTH");
    EXPECT_STREQ(command->getCommandString().data(), "002A#GET /SYS/HEALTH.Temp\r\n");
    command->saveRawResponse(String("pr /SYS/HEALTH.Temp=41\r\n"));
    // A second parse must not add the property again: the list stays "Temp=41;" and does not
    // become "Temp=41;Temp=41;".
    command->parseResponse();
    command->parseResponse();
    EXPECT_EQ(propertyTexts(command->getResponseCommandDescriptor().properties), "Temp=41;");
    // Parsing alone tells nobody.
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_FALSE(command->hasCommandFinished());
    // Ends the command without reading anything: the handler is told first, then the flag is set.
    command->signalFinished();
    EXPECT_TRUE(command->hasCommandFinished());
    EXPECT_EQ(handler.calls, std::vector<std::string>{"finished, flag clear"});
}

}  // namespace

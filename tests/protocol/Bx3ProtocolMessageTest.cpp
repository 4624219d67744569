/*
 * Checks what a request does from its text to its reply. A table of requests and exact replies
 * runs twice: row by row on fresh trees, and in one pass on a single tree with messages that are
 * given back and reused. Another test passes kept messages between threads. The remaining tests
 * look behind the reply at stored values, open counts, length limits, and the error code and
 * prefix left in the message.
 */
#include "Bx3TestTree.h"

#include "protocol/BX3CommandParser.h"
#include "protocol/Bx3ProtocolMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>

namespace {

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores.
struct Exchange
{
    const char* name;
    std::string request;  // without its CR LF
    std::string reply;
};

// GoogleTest prints a parameter with this operator; without it a failure would show the raw bytes
// of the struct.
std::ostream& operator<<(std::ostream& out, const Exchange& e)
{
    return out << e.request;
}

const Exchange kExchanges[] = {
    // Listings
    {"ChildNodes", "GET /T", "n- /T/A\r\nn- /T/B\r\n"},
    {"RootChildren", "GET /", "n- /T\r\nn- /M\r\n"},
    {"LeafHasNoChildren", "GET /T/B", ""},
    {"HiddenNodeIsReachable", "GET /T/H", "n- /T/H/C\r\n"},
    {"GetAll", "GETALL /T/A", "n- /T/A/K\r\npw /T/A.x=1\r\n"},
    {"GetAllRoot", "GETALL /", "n- /T\r\nn- /M\r\npw /.Label=frame\r\n"},
    {"AllPropertiesAndMethods", "GET /T/A.*", "pw /T/A.x=1\r\n"},
    {"Property", "GET /T/A.x", "pw /T/A.x=1\r\n"},
    {"ReadOnlyProperty", "GET /T.RO", "pr /T.RO=5\r\n"},
    {"RootProperty", "GET /.Label", "pw /.Label=frame\r\n"},
    {"SignedProperty", "1a2B#GET /T.RO", "{1a2B\r\npr /T.RO=5\r\n}\r\n"},
    {"MissingNode", "GET /Nope", "nE /Nope %E002: Not exists\r\n"},
    {"MissingProperty", "GET /T.nope", "pE /T.nope %E002: Not exists\r\n"},
    {"UnreadableProperty", "GET /T.Bad", "pE /T.Bad %E010: Internal error\r\n"},
    {"SignedError", "FFFF#GET /Nope", "{FFFF\r\nnE /Nope %E002: Not exists\r\n}\r\n"},
    // The wildcard form, children in byte order of their paths
    {"WildcardOfRoot", "GET /*", "n- /M/A\r\nn- /M/B\r\nn- /T/A\r\nn- /T/B\r\n"},
    {"WildcardChildren", "GET /T/*", "n- /T/A/K\r\n"},
    {"WildcardOfLeaf", "GET /T/B/*", "nE /T/B/* %E002: Not exists\r\n"},
    {"WildcardOfMissing", "GET /Nope/*", "nE /Nope/* %E002: Not exists\r\n"},
    {"WildcardPropertyMissingInOne", "GET /T/*.x", "pE /T/*.x %E002: Not exists\r\n"},
    {"WildcardProperty", "GET /T/A/*.*", ""},
    {"WildcardAllOfRoot", "GET /*.Label", "pE /*.Label %E002: Not exists\r\n"},
    // Through the mirror
    {"MirrorChildren", "GET /M", "n- /M/A\r\nn- /M/B\r\n"},
    {"MirrorProperty", "GET /M/A.x", "pw /M/A.x=1\r\n"},
    {"MirrorGetAll", "GETALL /M/A", "n- /M/A/K\r\npw /M/A.x=1\r\n"},
    {"MirrorCall", "CALL /M:echo(m)", "mO /M:echo=m\r\n"},
    // SET
    {"ReadOnlySet", "SET /T.RO=7", "pE /T.RO %E007: Access denied\r\n"},
    {"EscapedSet", "SET /T.Text=a\\(b", "pw /T.Text=a\\(b\r\n"},
    {"EmptySet", "SET /T.Text=", "pw /T.Text=\r\n"},
    {"RefusedValue", "SET /T.Num=abc", "pE /T.Num %E004: Invalid value\r\n"},
    {"SetMissing", "SET /T.nope=1", "pE /T.nope %E002: Not exists\r\n"},
    {"SetMissingNode", "SET /Nope.x=1", "pE /Nope.x %E002: Not exists\r\n"},
    {"SetRoot", "SET /.Label=rack 4", "pw /.Label=rack 4\r\n"},
    // CALL
    {"NestedArguments", "CALL /T:echo(x(y))", "mO /T:echo=x\\(y\\)\r\n"},
    {"EscapedArguments", "CALL /T:echo(a\\)b)", "mO /T:echo=a\\)b\r\n"},
    {"TwoArguments", "CALL /T:pair(a,b)", "mO /T:pair=a+b\r\n"},
    {"WrongArgumentCount", "CALL /T:pair(a)", "mE /T:pair %E005: Illegal parameter count\r\n"},
    {"TrailingComma", "CALL /T:pair(a,)", "mE /T:pair %E001: Syntax error\r\n"},
    // A result is escaped like a value: its line break cannot end the line.
    {"ResultLineBreaksAreEscaped", "CALL /T:lines()", "mO /T:lines=one\\ntwo\r\n"},
    {"MethodError", "CALL /T:fail()", "mE /T:fail %E006: Illegal operation\r\n"},
    {"MissingMethod", "CALL /T:nope()", "mE /T:nope %E002: Not exists\r\n"},
    // MAN
    {"NodeManual", "MAN /T", "nm /T the test node\r\n"},
    {"PropertyManual", "MAN /T.RO", "pm /T.RO a constant\r\n"},
    {"MethodManual", "MAN /T:echo", "mm /T:echo returns its argument\r\n"},
    {"EmptyManual", "MAN /T/A", "nm /T/A \r\n"},
    {"MirrorManual", "MAN /M", "nm /M the test node\r\n"},
    {"MissingPropertyManual", "MAN /T.nope", "pE /T.nope %E002: Not exists\r\n"},
    {"MissingMethodManual", "MAN /T:nope", "mE /T:nope %E002: Not exists\r\n"},
    {"MissingNodeManual", "MAN /Nope", "nE /Nope %E002: Not exists\r\n"},
    // OPEN and CLOSE
    {"Open", "OPEN /T", "o- /T\r\n"},
    {"CloseUnopened", "CLOSE /T", "c- /T\r\n"},
    {"OpenChildren", "OPEN /T/*", "o- /T/*\r\n"},
    {"OpenRootStar", "OPEN //*", "nE //* %E001: Syntax error\r\n"},
    {"OpenMissing", "OPEN /Nope", "nE /Nope %E002: Not exists\r\n"},
    {"OpenRoot", "OPEN /", "o- /\r\n"},
    // SERVICE
    {"ServiceList", "SERVICE", "ShowHidden\r\n"},
    {"SignedServiceListHasNoFrame", "1234#SERVICE", "ShowHidden\r\n"},
    {"ServiceSwitch", "SERVICE ShowHidden=0", ""},
    {"ServiceBadValue", "SERVICE ShowHidden=2", "-E SERVICE ShowHidden=2 %E004: Invalid value\r\n"},
    {"ServiceOtherCase", "SERVICE showhidden=1", "-E SERVICE showhidden=1 %E002: Not exists\r\n"},
    {"ServiceWithoutBlank", "SERVICEShowHidden=1", "-E SERVICEShowHidden=1 %E002: Not exists\r\n"},
    // No value given yet (or, when the table runs in one tree, a refused one).
    {"ServiceWithoutValue", "SERVICE ShowHidden", "-E SERVICE ShowHidden %E004: Invalid value\r\n"},
    {"SignedServiceError", "1234#SERVICE ShowHidden=x",
     "{1234\r\n-E 1234#SERVICE ShowHidden=x %E004: Invalid value\r\n}\r\n"},
    // Grammar
    {"SyntaxError", "GET /A B", "-E GET /A B %E001: Syntax error\r\n"},
    {"BadSignature", "ZZZZ#GET /", "-E ZZZZ#GET / %E001: Syntax error\r\n"},
    {"UnknownKeyword", "PUT /T", "-E PUT /T %E001: Syntax error\r\n"},
    {"EmptyCommand", "", ""},
    // The signature is taken before the line is found too short.
    {"SignedKeywordAlone", "1234#GET", "{1234\r\n-E 1234#GET %E001: Syntax error\r\n}\r\n"},
};

// GoogleTest builds a new fixture for each row, so no SET, OPEN or SERVICE reaches the tree of
// another row.
class Bx3ExchangeTest : public ::testing::TestWithParam<Exchange>
{
protected:
    Bx3TestTree tree_;
    Bx3TestClient client_;
};

TEST_P(Bx3ExchangeTest, RepliesExactly)
{
    EXPECT_EQ(runBx3Request(&client_, GetParam().request + "\r\n"), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(Requests, Bx3ExchangeTest, ::testing::ValuesIn(kExchanges),
                         [](const ::testing::TestParamInfo<Exchange>& testInfo) {
                             return std::string(testInfo.param.name);
                         });

// A message kept for reuse answers every request as a new one would, with
// nothing of the request before it (signature, error, results, reply):
// the whole table on the messages that the one before gave back.
TEST(Bx3ReusedMessageTest, RepliesAsANewMessage)
{
    Bx3TestTree tree;
    Bx3TestClient client;
    Bx3TestClient other;
    unsigned int reused = 0;
    // Taken by reference because the choice of owner uses the element's position in the table,
    // computed from its address.
    for (const Exchange& exchange : kExchanges) {
        // The owner changes too: a reused message names the new one.
        Bx3TestClient* owner = (&exchange - kExchanges) % 2 == 0 ? &client : &other;
        const std::string line = exchange.request + "\r\n";
        Bx3ProtocolMessage* message = Bx3ProtocolMessage::create(line.c_str(), owner);
        EXPECT_EQ(message->getOwner(), owner);
        // State and done flag were changed on the message before it was given back, so these
        // checks fail if reuse does not reset them.
        EXPECT_EQ(message->getState(), ProtocolMessage::Queued);
        EXPECT_FALSE(message->isCommandProcessorDone());
        // Built by the constructor and not by create(), so it serves as the measure of a new
        // message.
        Bx3ProtocolMessage fresh(line.c_str(), owner);
        EXPECT_EQ(message->getCommandPath(), fresh.getCommandPath()) << exchange.name;
        EXPECT_EQ(answerBx3Message(*message, owner), exchange.reply) << exchange.name;
        // Moves the message away from its initial state on purpose before it goes back, so that
        // the next round has something to reset.
        message->setReadyForClient();
        message->setHandledByClient(owner);
        message->setCommandProcessorDone();
        message->dispose();
        // After dispose() the old pointer is compared and not followed. The message kept last is
        // expected to come out first, so next should be the same object.
        Bx3ProtocolMessage* next = Bx3ProtocolMessage::create("GET /T\r\n", owner);
        reused += next == message ? 1 : 0;
        // Gives it back for the next round, which therefore starts with a message that held
        // another request.
        next->dispose();
    }
    // Without keeping, an allocator may still return the same address by chance, so the count says
    // nothing then.
    if (Bx3ProtocolMessage::kKeepsMessages) {
        EXPECT_EQ(reused, std::size(kExchanges));
    }
}

// Messages are made on a transport thread and given back on a processor's:
// what one thread gives back, in groups, serves the other.
TEST(Bx3ReusedMessageTest, MessagesGivenBackOnOneThreadServeAnother)
{
    if (!Bx3ProtocolMessage::kKeepsMessages) {
        GTEST_SKIP() << "messages are not kept in this build";
    }
    Bx3TestClient client;
    // Whatever is kept from before, so that only this test's messages are.
    std::vector<Bx3ProtocolMessage*> before;
    // Asks for more messages than can be kept and holds on to them until the end, so none of them
    // can return to the store and be mistaken for one of this test's.
    for (std::size_t i = 0; i < Bx3ProtocolMessage::kMaxKeptMessages + 64; ++i) {
        before.push_back(Bx3ProtocolMessage::create("GET /T\r\n", &client));
    }
    constexpr std::size_t kCount = 48;
    std::vector<Bx3ProtocolMessage*> given;
    for (std::size_t i = 0; i < kCount; ++i) {
        given.push_back(Bx3ProtocolMessage::create("GET /T\r\n", &client));
    }
    std::thread processor([&] {
        for (Bx3ProtocolMessage* message : given) {
            message->dispose();
        }
    });
    // The join puts the disposals before the creates below, so the count does not depend on
    // timing.
    processor.join();
    std::size_t reused = 0;
    for (std::size_t i = 0; i < kCount; ++i) {
        Bx3ProtocolMessage* message = Bx3ProtocolMessage::create("GET /T.Text\r\n", &client);
        // Compares addresses alone; the pointers in given no longer belong to the test.
        reused += std::find(given.begin(), given.end(), message) != given.end() ? 1U : 0U;
        EXPECT_STREQ(message->getCommand(), "GET /T.Text\r\n");
        // Added to the messages disposed at the end. Those in given are not disposed there a
        // second time, since the reused ones are already in this list.
        before.push_back(message);
    }
    EXPECT_EQ(reused, kCount);
    for (Bx3ProtocolMessage* message : before) {
        message->dispose();
    }
}

class Bx3ProtocolMessageTest : public ::testing::Test
{
protected:
    std::string run(const std::string& request)
    {
        return runBx3Request(&client_, request + "\r\n");
    }
    // Reads the property directly, past the escaping and filtering of replies. The buffer has to
    // stay larger than the longest value stored by these tests, which grows with
    // Command::kMaxCommandLength.
    std::string storedText()
    {
        char buffer[9000];
        EXPECT_EQ(tree_.text->getValue(buffer, sizeof(buffer)), BX3_OK);
        return buffer;
    }

    Bx3TestTree tree_;
    Bx3TestClient client_;
};

TEST_F(Bx3ProtocolMessageTest, SetStoresTheDecodedValueAndEchoesItEscaped)
{
    EXPECT_EQ(run("SET /T.Text=a\\(b"), "pw /T.Text=a\\(b\r\n");
    EXPECT_EQ(storedText(), "a(b");
    // The final \x is no known escape, so both characters are stored, and the echo then escapes
    // the stored backslash: \x comes back as \\x.
    EXPECT_EQ(run("SET /T.Text=\\t\\n\\r\\#\\%\\(\\)\\\\\\{\\}\\x"),
              "pw /T.Text=\\t\\n\\r\\#\\%\\(\\)\\\\\\{\\}\\\\x\r\n");
    EXPECT_EQ(storedText(), "\t\n\r#%()\\{}\\x");
    // The mirror reads the same property, so the value set under /T appears under /M in the same
    // escaped form.
    EXPECT_EQ(run("GET /M.Text"), "pw /M.Text=\\t\\n\\r\\#\\%\\(\\)\\\\\\{\\}\\\\x\r\n");

    EXPECT_EQ(run("SET /T/A.x=42"), "pw /T/A.x=42\r\n");
    EXPECT_EQ(tree_.x->getValue(), 42);
    // Hex digits are accepted in lower case and answered in upper case.
    EXPECT_EQ(run("SET /T.Blob=0aff"), "pw /T.Blob=0AFF\r\n");
}

// Values and arguments up to the request limit are decoded and handled whole;
// a request beyond it is refused as too long.
TEST_F(Bx3ProtocolMessageTest, LongValuesAreHandledWholeUpToTheRequestLimit)
{
    const std::string head = "SET /T.Text=";
    std::string escaped;
    // Adds whole pairs while there is room for another two characters and the CR LF, so the
    // request stays within the limit and does not end inside a pair.
    while (head.size() + escaped.size() + 2 + 2 <= Command::kMaxCommandLength) {
        escaped += "\\(";
    }
    std::string decoded(escaped.size() / 2, '(');
    EXPECT_EQ(run(head + escaped), "pw /T.Text=" + escaped + "\r\n");
    EXPECT_EQ(storedText(), decoded);
    EXPECT_EQ(run("GET /T.Text"), "pw /T.Text=" + escaped + "\r\n");

    // Together with the head and CR LF this fills the limit exactly, the longest request that must
    // still work.
    std::string plain(Command::kMaxCommandLength - head.size() - 2, 'v');
    EXPECT_EQ(run(head + plain), "pw /T.Text=" + plain + "\r\n");
    EXPECT_EQ(storedText(), plain);

    std::string argument(Command::kMaxCommandLength - std::string("CALL /T:echo()\r\n").size(),
                         'a');
    EXPECT_EQ(run("CALL /T:echo(" + argument + ")"), "mO /T:echo=" + argument + "\r\n");

    // The two added characters bring the line to the limit without its CR LF, and to two beyond it
    // with them. The error reply therefore quotes the whole line.
    std::string tooLong = head + plain + "vv";
    std::string reply = run(tooLong);
    EXPECT_EQ(reply, "-E " + tooLong.substr(0, Command::kMaxCommandLength) +
                         " %E009: Command too long\r\n");
    // The refused request must leave the earlier value in place.
    EXPECT_EQ(storedText(), plain);
}

TEST_F(Bx3ProtocolMessageTest, CallResultIsCutAtTheRequestLimitAndFiltered)
{
    // The limit applies to the result alone: the reply as a whole is longer, by its prefix, path
    // and CR LF.
    std::string reply = run("CALL /T:fill(20000)");
    EXPECT_EQ(reply, "mO /T:fill=" + std::string(Command::kMaxCommandLength, 'x') + "\r\n");
    // Not escaped, but bytes a client cannot take are dropped.
    EXPECT_EQ(run("CALL /T:echo(a\x01(b)\x7f)"), "mO /T:echo=a\\(b\\)\r\n");
}

// A wildcard OPEN counts on the visible children, not on the node named before the star nor on the
// hidden child. Opening through the mirror counts on the linked node, and CLOSE by the same path
// takes it back.
TEST_F(Bx3ProtocolMessageTest, OpenAndCloseCountOnTheNodes)
{
    EXPECT_EQ(run("OPEN /T/*"), "o- /T/*\r\n");
    EXPECT_EQ(tree_.a->getOpenCount(), 1u);
    EXPECT_EQ(tree_.b->getOpenCount(), 1u);
    EXPECT_EQ(tree_.h->getOpenCount(), 0u);
    EXPECT_EQ(tree_.root->getChildNode("T")->getOpenCount(), 0u);
    EXPECT_EQ(run("CLOSE /T/*"), "c- /T/*\r\n");
    EXPECT_EQ(tree_.a->getOpenCount(), 0u);
    EXPECT_EQ(run("OPEN /M/A"), "o- /M/A\r\n");
    EXPECT_EQ(tree_.a->getOpenCount(), 1u);
    EXPECT_EQ(run("CLOSE /M/A"), "c- /M/A\r\n");
    EXPECT_EQ(tree_.a->getOpenCount(), 0u);
}

// Every request here parses, so the code and prefix come from execution. For a leaf even the
// property wildcard *.* is a node error, because the missing children are found before any
// property is looked for.
TEST_F(Bx3ProtocolMessageTest, ExecuteStoresCodeAndPrefix)
{
    struct Case
    {
        const char* request;
        Bx3ErrorCodes_t code;
        BX3ErrorPrefixType_t prefix;
    } cases[] = {
        {"GET /T.Bad\r\n", BX3_INTERNAL_ERROR, BX3_ERROR_PREFIX_PROPERTY},
        {"GET /T/*.x\r\n", BX3_NOT_EXISTS, BX3_ERROR_PREFIX_PROPERTY},
        {"GET /T/B/*\r\n", BX3_NOT_EXISTS, BX3_ERROR_PREFIX_NODE},
        {"GET /T/B/*.*\r\n", BX3_NOT_EXISTS, BX3_ERROR_PREFIX_NODE},
        {"CALL /T:pair()\r\n", BX3_ILLEGAL_PARAMETER_COUNT, BX3_ERROR_PREFIX_METHOD},
        {"SERVICE x\r\n", BX3_NOT_EXISTS, BX3_ERROR_PREFIX_COMMAND},
        {"GET /T\r\n", BX3_OK, BX3_ERROR_PREFIX_NONE},
    };
    for (const Case& c : cases) {
        // Parses and executes by hand instead of using runBx3Request(), because the message itself
        // is examined afterwards and not its reply.
        Bx3ProtocolMessage message(c.request, &client_);
        BX3CommandParser parser;
        ASSERT_EQ(parser.parseBX3Command(&message), BX3_OK) << c.request;
        // The result must agree with the stored code: true goes with BX3_OK and false with an
        // error.
        EXPECT_EQ(message.execute(), c.code == BX3_OK) << c.request;
        EXPECT_EQ(message.getErrorCode(), c.code) << c.request;
        EXPECT_EQ(message.getErrorPrefix(), c.prefix) << c.request;
    }
}

}  // namespace

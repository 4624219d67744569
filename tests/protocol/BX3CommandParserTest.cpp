/*
 * Feeds a table of raw request lines to the command parser and checks what it makes of them. Each
 * row becomes a test of its own: the line is wrapped in a protocol message, the parser writes its
 * findings into that message, and the test reads them back from there. The result code and the
 * command type are compared for each row, the extracted fields just for rows that parse
 * successfully.
 */
#include "protocol/BX3CommandParser.h"
#include "protocol/Bx3ProtocolMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The brackets make empty elements visible. "/A" gives "[][A]", where the empty first element
// marks a path from the root, while the relative "A/B" gives "[A][B]". The root "/" alone gives
// two empty elements.
std::string elements(const NodePath& path)
{
    std::string text;
    for (unsigned int i = 0; i < path.getElementCount(); ++i) {
        text += "[" + std::string(path.getElement(i)) + "]";
    }
    return text;
}

// Rows fill the members by position and may stop early; the fields left out keep their empty
// defaults. A new member therefore belongs at the end, or the existing rows would shift.
struct ParseCase
{
    // Also the name of the generated test, so it has to be unique within the table and made of
    // letters, digits or underscores.
    const char* name;
    std::string line;  // with its terminator
    Bx3ErrorCodes_t result;
    // Compared on failure too, where it tells how far the parser got: "GET  /A" fails with Get
    // already recognised, "get /" with Unknown, and a line without its terminator with None.
    BX3CommandType type;
    // Checked only on success; "" where the field stays empty. The value is
    // the SET value, the CALL arguments or the SERVICE payload.
    std::string path = "";
    // A star stands for all properties: "GET /A.*" leaves "*" here. It has to be the whole name,
    // so "x*" and "**" are refused.
    std::string property = "";
    // CALL needs parentheses behind the name, whereas MAN takes the bare ":m" and refuses an
    // opening parenthesis.
    std::string method = "";
    // For CALL this is the text between the outer parentheses, so "m(x(y))" gives "x(y)". For
    // SERVICE it is all that follows the keyword, a leading blank included.
    std::string value = "";
    // Four hexadecimal digits in front of a '#', kept as they were written: "1a2B#GET /" gives
    // "1a2B". Three digits, or letters that are not hexadecimal, make the line a syntax error.
    std::string signature = "";
};

// GoogleTest prints the parameter through this operator; the name alone keeps long values and
// control characters out of its messages.
std::ostream& operator<<(std::ostream& out, const ParseCase& c)
{
    return out << c.name;
}

// 254 characters is the longest property name that is accepted, and 255 is refused.
const std::string kName254(254, 'n');
const std::string kName255(255, 'n');
// The slash counts towards the length: 1 + 254 = 255 characters is the longest accepted path, and
// one more is refused.
const std::string kPath255 = "/" + std::string(254, 'p');
const std::string kPath256 = "/" + std::string(255, 'p');
// The rest of the line, "SET /A.b=" with its line feed, takes 10 characters, so this value fills
// the message to exactly kMaxCommandLength. The row that adds "xx" is two characters over and is
// reported as too long, not as a syntax error.
const std::string kLongValue(Command::kMaxCommandLength - std::string("SET /A.b=\n").size(), 'v');

using T = BX3CommandType;
constexpr Bx3ErrorCodes_t OK = BX3_OK;
constexpr Bx3ErrorCodes_t SYNTAX = BX3_SYNTAX_ERROR;

// The table is built at start-up from the strings above. Objects within one source file are
// initialised in the order of their definition, so those strings have to stay ahead of it.
const ParseCase kCases[] = {
    {"RootWithLf", "GET /\n", OK, T::Get, "[][]"},
    {"RootWithCrLf", "GET /\r\n", OK, T::Get, "[][]"},
    {"KeywordAloneTooShort", "GET\n", SYNTAX, T::None},
    {"CrWithoutLf", "GET /\r", SYNTAX, T::None},
    {"NoTerminator", "GET /", SYNTAX, T::None},
    {"LoneLf", "\n", SYNTAX, T::None},
    {"CrLfAloneIsEmptyCommand", "\r\n", OK, T::Unknown},
    {"LowerCaseKeyword", "get /\n", SYNTAX, T::Unknown},
    {"MixedCaseKeyword", "Get /\n", SYNTAX, T::Unknown},
    {"TwoBlanks", "GET  /A\n", SYNTAX, T::Get},
    {"NoBlank", "GET/A\n", SYNTAX, T::Get},
    {"GetAllNotFollowedByBlank", "GETALLX /A\n", SYNTAX, T::GetAll},
    {"ServiceWithoutBlank", "SERVICEX\n", OK, T::Service, "", "", "", "X"},
    {"ServiceKeepsLeadingBlank", "SERVICE ShowHidden=1\r\n", OK, T::Service, "", "", "",
     " ShowHidden=1"},
    {"TrailingSlash", "GET /A/\n", SYNTAX, T::Get},
    {"DoubleSlashRootOnly", "GET //\n", SYNTAX, T::Get},
    {"RelativeTwoElements", "GET A/B\n", OK, T::Get, "[A][B]"},
    {"OneElement", "GET A\n", SYNTAX, T::Get},
    {"GetWildcard", "GET /A/*\n", OK, T::Get, "[][A][*]"},
    {"GetWildcardAllProperties", "GET /A/*.*\n", OK, T::Get, "[][A][*]", "*"},
    {"GetAllWildcard", "GETALL /A/*\n", SYNTAX, T::GetAll},
    {"ManWildcard", "MAN /A/*\n", SYNTAX, T::Man},
    {"SetWildcard", "SET /A/*.x=1\n", SYNTAX, T::Set},
    {"CallWildcard", "CALL /A/*:m()\n", SYNTAX, T::Call},
    {"OpenWildcard", "OPEN /A/*\n", OK, T::Open, "[][A][*]"},
    {"CloseWildcard", "CLOSE /A/*\n", OK, T::Close, "[][A][*]"},
    {"OpenRootWildcard", "OPEN //*\n", OK, T::Open, "[][][*]"},
    {"AllProperties", "GET /A.*\n", OK, T::Get, "[][A]", "*"},
    {"StarAfterName", "GET /A.x*\n", SYNTAX, T::Get},
    {"StarBeforeName", "GET /A.*x\n", SYNTAX, T::Get},
    {"TwoStars", "GET /A.**\n", SYNTAX, T::Get},
    {"SetAllProperties", "SET /A.*=1\n", SYNTAX, T::Set},
    {"GetTakesNoMethod", "GET /A:m\n", SYNTAX, T::Get},
    {"GetEmptyName", "GET /A.\n", SYNTAX, T::Get},
    {"SetEmptyName", "SET /A.=1\n", SYNTAX, T::Set},
    {"RootProperty", "GET /.x\n", OK, T::Get, "[][]", "x"},
    {"SetEmptyValue", "SET /A.b=\n", OK, T::Set, "[][A]", "b"},
    {"SetWithoutEquals", "SET /A.b\n", SYNTAX, T::Set},
    {"SetValueWithBlanks", "SET /A.b=x y\r\n", OK, T::Set, "[][A]", "b", "", "x y"},
    {"SetValueAnyCharacters", "SET /A.b=(#%\\){}\n", OK, T::Set, "[][A]", "b", "", "(#%\\){}"},
    {"CallEmptyArguments", "CALL /A:m()\n", OK, T::Call, "[][A]", "", "m", ""},
    {"CallUnclosed", "CALL /A:m(\n", SYNTAX, T::Call},
    {"CallTextBehind", "CALL /A:m(a)b\n", SYNTAX, T::Call},
    {"CallNested", "CALL /A:m(x(y))\n", OK, T::Call, "[][A]", "", "m", "x(y)"},
    {"CallWithoutMethod", "CALL /A(x)\n", SYNTAX, T::Call},
    {"ManNode", "MAN /A\n", OK, T::Man, "[][A]"},
    {"ManProperty", "MAN /A.x\n", OK, T::Man, "[][A]", "x"},
    {"ManMethod", "MAN /A:m\n", OK, T::Man, "[][A]", "", "m"},
    {"ManTrailing", "MAN /A:m(\n", SYNTAX, T::Man},
    {"OpenBare", "OPEN\r\n", OK, T::Open, "[]"},
    {"OpenOneElementEndingInKeyword", "OPEN XOPEN\n", OK, T::Open, "[XOPEN]"},
    {"OpenBlankOnly", "OPEN \n", SYNTAX, T::Open},
    {"OpenOneElement", "OPEN A\n", SYNTAX, T::Open},
    {"OpenPathTrailingBlank", "OPEN /A \n", SYNTAX, T::Open},
    {"CloseBare", "CLOSE\n", SYNTAX, T::Close},
    {"ClosePath", "CLOSE /A/B\n", OK, T::Close, "[][A][B]"},
    {"TrailingBlank", "GET /A \n", SYNTAX, T::Get},
    {"BlankInPath", "GET /A B\n", SYNTAX, T::Get},
    {"Signature", "1a2B#GET /\n", OK, T::Get, "[][]", "", "", "", "1a2B"},
    {"SignedCall", "FFFF#CALL /A:m(1)\n", OK, T::Call, "[][A]", "", "m", "1", "FFFF"},
    {"SignatureNotHex", "ZZZZ#GET /\n", SYNTAX, T::None},
    {"ThreeDigitSignature", "123#GET /\n", SYNTAX, T::Unknown},
    {"SignatureAlone", "1234#\r\n", SYNTAX, T::Unknown},
    {"SignedKeywordAlone", "1234#GET\n", SYNTAX, T::None},
    {"PathBytesAboveAscii", "GET /A\xC3\xA4\n", SYNTAX, T::Get},
    {"Name254", "GET /A." + kName254 + "\n", OK, T::Get, "[][A]", kName254},
    {"Name255", "GET /A." + kName255 + "\n", SYNTAX, T::Get},
    {"Path255", "GET " + kPath255 + "\n", OK, T::Get, "[][" + std::string(254, 'p') + "]"},
    {"Path256", "GET " + kPath256 + "\n", SYNTAX, T::Get},
    // The longest request a message keeps, terminator included.
    {"LongestValue", "SET /A.b=" + kLongValue + "\n", OK, T::Set, "[][A]", "b", "", kLongValue},
    {"CutRequest", "SET /A.b=" + kLongValue + "xx\n", BX3_COMMAND_TOO_LONG, T::None},
};

// Adds nothing of its own; it ties the row type to the parameterised test.
class BX3CommandParserTable : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(BX3CommandParserTable, Parses)
{
    const ParseCase& c = GetParam();
    // The parser stores its results in the message, so each row starts with a new one.
    Bx3ProtocolMessage message(c.line.c_str(), nullptr);
    BX3CommandParser parser;
    // With the wrong result the remaining fields mean nothing, so the test stops here.
    ASSERT_EQ(parser.parseBX3Command(&message), c.result);
    // This stands ahead of the early return so that failing rows check the type as well.
    EXPECT_EQ(message.getCommandType(), c.type);
    if (c.result != BX3_OK) {
        return;
    }
    EXPECT_EQ(elements(message.getNodePath()), c.path);
    EXPECT_EQ(message.getPropertyName().data(), c.property);
    EXPECT_EQ(message.getMethodName().data(), c.method);
    // Three message fields share one column, and the command type picks the one to read. Commands
    // without a value, such as GET, fall through to the property value, which then has to be
    // empty.
    const String& value = c.type == T::Service ? message.getServicePayload()
                          : c.type == T::Call  ? message.getMethodArgs()
                                               : message.getPropertyValue();
    EXPECT_EQ(value.data(), c.value);
    EXPECT_EQ(message.isSignaturePresent(), !c.signature.empty());
    if (message.isSignaturePresent()) {
        // Exactly four characters are taken, so the check does not depend on a terminator behind
        // them.
        EXPECT_EQ(std::string(message.getSignature(), 4), c.signature);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, BX3CommandParserTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ParseCase>& testInfo) {
                             // Names each test after its row instead of its index, so inserting a
                             // row does not rename the others.
                             return std::string(testInfo.param.name);
                         });

}  // namespace

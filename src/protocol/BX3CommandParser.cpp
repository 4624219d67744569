/*
 * Parses one command line in place and stores its parts in the request message. A cursor moves
 * through the message's own buffer: the line end is cut off, an optional signature taken, the
 * keyword matched, and the rule for that command type reads node path, name and value or
 * arguments. Each step starts where the previous one left the cursor, so their order is fixed. The
 * int results of the steps use 0 for success and 1 for a syntax error, while the name and path
 * readers return 0 for failure.
 */
#include "protocol/BX3CommandParser.h"

#include "protocol/Bx3ProtocolMessage.h"
#include "protocol/Bx3ProtocolParser.h"

#include <cstring>

namespace {

bool isAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

Bx3ErrorCodes_t BX3CommandParser::parseBX3Command(Bx3ProtocolMessage* request)
{
    if (request == nullptr) {
        return BX3_INTERNAL_ERROR;
    }
    init(request);
    // Tested first because a cut line could also fail the syntax checks, and the client would then
    // get the less precise BX3_SYNTAX_ERROR.
    if (request->isCommandTruncated()) {
        return BX3_COMMAND_TOO_LONG;
    }
    if (preprocessCommand() != 0) {
        return BX3_SYNTAX_ERROR;
    }
    identifyCommand();
    return parseByType() == 0 ? BX3_OK : BX3_SYNTAX_ERROR;
}

// Runs the rule for the type set by identifyCommand. An unknown keyword matches no rule and is an
// error, while an empty line gives 0 and so BX3_OK.
int BX3CommandParser::parseByType()
{
    using Rule = int (BX3CommandParser::*)();
    static constexpr struct
    {
        BX3CommandType type;
        Rule rule;
    } kRules[] = {
        {BX3CommandType::GetAll, &BX3CommandParser::parseGetAll},
        {BX3CommandType::Get, &BX3CommandParser::parseGet},
        {BX3CommandType::Set, &BX3CommandParser::parseSet},
        {BX3CommandType::Call, &BX3CommandParser::parseCall},
        {BX3CommandType::Man, &BX3CommandParser::parseMan},
        {BX3CommandType::Open, &BX3CommandParser::parseOpen},
        {BX3CommandType::Close, &BX3CommandParser::parseClose},
        {BX3CommandType::Service, &BX3CommandParser::parseService},
    };
    for (const auto& entry : kRules) {
        if (entry.type == message_->getCommandType()) {
            return (this->*entry.rule)();
        }
    }
    // Only a line of nothing but its terminator is an empty command.
    return *cursor_ != '\0' ? 1 : 0;
}

void BX3CommandParser::init(Bx3ProtocolMessage* bound)
{
    message_ = bound;
    cursor_ = bound != nullptr ? bound->getCommand() : nullptr;
    std::memset(signatureBuffer_, 0, sizeof(signatureBuffer_));
}

int BX3CommandParser::preprocessCommand()
{
    if (cursor_ == nullptr) {
        return 1;
    }
    if (!checkAndRemoveTerminators()) {
        return 1;
    }
    if (!parseSignature()) {
        return 1;
    }
    if (!isValidProtocolCommand()) {
        return 1;
    }
    return 0;
}

// Accepts "\r\n" or a lone "\n" and needs at least two characters. For "ab\r\n", length 4, the
// '\r' at index 2 becomes the terminator and the '\n' behind it drops out of the text.
bool BX3CommandParser::checkAndRemoveTerminators()
{
    std::size_t length = std::strlen(cursor_);
    if (length < 2) {
        return false;
    }
    if (cursor_[length - 1] != '\n') {
        return false;
    }
    if (cursor_[length - 2] == '\r') {
        cursor_[length - 2] = '\0';
    } else {
        cursor_[length - 1] = '\0';
    }
    return true;
}

bool BX3CommandParser::parseSignature()
{
    constexpr unsigned int length = Bx3ProtocolParser::kSignatureLength;
    // A short text or one without the mark at this position simply has no signature, which is no
    // error. With the mark present, the text before it must be a valid signature.
    if (std::strlen(cursor_) <= 6 || cursor_[length] != Bx3ProtocolParser::BX3SignatureMark) {
        return true;
    }
    if (!Bx3ProtocolParser::startsWithSignature(cursor_)) {
        return false;
    }
    std::memcpy(signatureBuffer_, cursor_, length);
    signatureBuffer_[length] = '\0';
    message_->setSignature(signatureBuffer_);
    // Steps over the signature and its mark, so that the keyword comes next.
    cursor_ += length + 1;
    return true;
}

bool BX3CommandParser::isValidProtocolCommand() const
{
    std::size_t length = std::strlen(cursor_);
    // Measured after line end and signature are gone: lengths 1 to 3 are refused, 0 is the empty
    // command.
    return length == 0 || length > 3;
}

void BX3CommandParser::identifyCommand()
{
    // The first entry that is a prefix of the text wins, so a keyword that begins with another
    // keyword must stand before it in the map.
    for (const Bx3ProtocolParser::CommandEntry& entry : Bx3ProtocolParser::BX3CommandMap) {
        std::size_t length = std::strlen(entry.keyword);
        if (std::strncmp(cursor_, entry.keyword, length) == 0) {
            message_->setCommandType(entry.type);
            cursor_ += length;
            return;
        }
    }
    message_->setCommandType(BX3CommandType::Unknown);
}

// Reads an optional space and path after the keyword and returns the number of path elements, or 0
// if malformed. At the end of the text an empty path is stored. For "/a/" three characters are
// copied, the last is '/' and the path is refused; "/" alone has length 1 and passes.
unsigned int BX3CommandParser::generateNodePath()
{
    if (*cursor_ != '\0') {
        if (*cursor_ != ' ') {
            return 0;
        }
        ++cursor_;
    }
    char path[kMaxNodePathLength + 1];
    unsigned int copied = parseNodeName(cursor_, path, sizeof(path));
    // A trailing separator is allowed only for the root path "/".
    if (copied > 1 && path[copied - 1] == '/') {
        return 0;
    }
    cursor_ += copied;
    message_->setNodePath(path);
    return message_->getNodePath().getElementCount();
}

// Relies on the command type being set already: a last element "*" is accepted for GET only.
bool BX3CommandParser::validateNodePath() const
{
    const NodePath& path = message_->getNodePath();
    unsigned int count = path.getElementCount();
    if (count < 2) {
        return false;
    }
    const char* last = path.getElement(count - 1);
    bool wildcard = std::strcmp(last, "*") == 0;
    return !wildcard || message_->getCommandType() == BX3CommandType::Get;
}

int BX3CommandParser::checkTerminatingNullChar() const
{
    return *cursor_ == Bx3ProtocolParser::BX3Query_Node ? 0 : 1;
}

namespace {
// Copies the leading characters of source that the class accepts, at most
// size - 1 of them, and terminates the copy.
unsigned int copyWhile(const char* source, char* destination, unsigned int size,
                       bool (*accepted)(char))
{
    unsigned int copied = 0;
    // No accepted class contains '\0', so the loop also ends at the end of source. A size of 4
    // takes at most 3 characters, leaving room for the terminator.
    while (copied + 1 < size && accepted(source[copied])) {
        destination[copied] = source[copied];
        ++copied;
    }
    if (size != 0) {
        destination[copied] = '\0';
    }
    return copied;
}
}  // namespace

unsigned int BX3CommandParser::parseNodeName(const char* source, char* destination,
                                             unsigned int size)
{
    return copyWhile(source, destination, size, &isValidNodeNameChar);
}

unsigned int BX3CommandParser::parsePropName(const char* source, char* destination,
                                             unsigned int size)
{
    return copyWhile(source, destination, size, &isValidPropertyNameChar);
}

// The name is stored before the '*' check, so the message holds it even when 0 is returned. "*"
// has length 1 and passes, "a*" is refused. A name longer than kMaxNameLength is cut and its rest
// stays at the cursor, where the '=' of SET or '(' of CALL is then not found.
unsigned int BX3CommandParser::parseName(void (Bx3ProtocolMessage::*store)(const char*))
{
    char name[kMaxNameLength + 1];
    unsigned int copied = parsePropName(cursor_, name, sizeof(name));
    cursor_ += copied;
    (message_->*store)(name);
    // "*" stands only alone: it is no character of a name.
    if (copied != 1 && std::strchr(name, '*') != nullptr) {
        return 0;
    }
    return copied;
}

unsigned int BX3CommandParser::parsePropertyName()
{
    return parseName(&Bx3ProtocolMessage::setPropertyName);
}

unsigned int BX3CommandParser::parseMethodName()
{
    return parseName(&Bx3ProtocolMessage::setMethodName);
}

bool BX3CommandParser::isValidNodeNameChar(char c)
{
    return isAsciiLetterOrDigit(c) || c == '*' || c == '-' || c == '/' || c == '_';
}

bool BX3CommandParser::isValidPropertyNameChar(char c)
{
    return isAsciiLetterOrDigit(c) || c == '_' || c == '*';
}

bool BX3CommandParser::parseValidatedNodePath()
{
    return generateNodePath() != 0 && validateNodePath();
}

// Moves the cursor only on a match, so callers can use it to test for an optional part.
bool BX3CommandParser::skip(char expected)
{
    if (*cursor_ != expected) {
        return false;
    }
    ++cursor_;
    return true;
}

int BX3CommandParser::parseGetAll()
{
    return ruleResult(parseValidatedNodePath() && checkTerminatingNullChar() == 0);
}

// The property part is optional, but once its separator is there a name must follow.
int BX3CommandParser::parseGet()
{
    if (!parseValidatedNodePath()) {
        return 1;
    }
    if (skip(Bx3ProtocolParser::BX3Query_Prop) && parsePropertyName() == 0) {
        return 1;
    }
    return checkTerminatingNullChar();
}

int BX3CommandParser::parseSet()
{
    if (!parseValidatedNodePath() || !skip(Bx3ProtocolParser::BX3Query_Prop) ||
        parsePropertyName() == 0 ||
        std::strcmp(message_->getPropertyName().data(), Bx3ProtocolParser::BX3PostFix_AllProp) ==
            0 ||
        !skip('=')) {
        return 1;
    }
    // Everything after the first '=' is the value, unchecked here: "x=1=2" gives "1=2", and an
    // empty value is accepted.
    message_->setPropertyValue(cursor_);
    return 0;
}

int BX3CommandParser::parseCall()
{
    if (!parseValidatedNodePath() || !skip(Bx3ProtocolParser::BX3Query_Method) ||
        parseMethodName() == 0) {
        return 1;
    }
    std::size_t length = std::strlen(cursor_);
    if (length < 2 || cursor_[0] != '(' || cursor_[length - 1] != ')') {
        return 1;
    }
    // Only the outer parentheses are removed: "(1,(2))" gives "1,(2)" and "()" gives empty
    // arguments.
    cursor_[length - 1] = '\0';
    message_->setMethodArgs(cursor_ + 1);
    return 0;
}

// Property and method part are alternatives and both optional; with neither, the manual of the
// node itself is requested.
int BX3CommandParser::parseMan()
{
    if (!parseValidatedNodePath()) {
        return 1;
    }
    if (skip(Bx3ProtocolParser::BX3Query_Prop)) {
        if (parsePropertyName() == 0) {
            return 1;
        }
    } else if (skip(Bx3ProtocolParser::BX3Query_Method) && parseMethodName() == 0) {
        return 1;
    }
    return checkTerminatingNullChar();
}

int BX3CommandParser::parseOpen()
{
    unsigned int count = generateNodePath();
    if (count == 0) {
        return 1;
    }
    if (count >= 2) {
        return checkTerminatingNullChar();
    }
    // One element: the bare keyword, which asks for the client's
    // subscriptions. The keyword itself stands before the cursor, so the
    // four characters are always inside the text.
    const std::size_t keywordLength = std::strlen(Bx3ProtocolParser::BX3CommandString_OPEN);
    // A space or path after the keyword would have moved the cursor, so that the characters before
    // it no longer spell the keyword.
    bool bare = std::strncmp(cursor_ - keywordLength, Bx3ProtocolParser::BX3CommandString_OPEN,
                             keywordLength) == 0;
    return ruleResult(bare && checkTerminatingNullChar() == 0);
}

int BX3CommandParser::parseClose()
{
    // Unlike OPEN, CLOSE has no bare form: a path of at least two elements is required.
    return ruleResult(generateNodePath() >= 2 && checkTerminatingNullChar() == 0);
}

int BX3CommandParser::parseService()
{
    // The payload is handed over unparsed, including any space after the keyword.
    message_->setServicePayload(cursor_);
    return 0;
}

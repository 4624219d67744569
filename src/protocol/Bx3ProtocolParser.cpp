/*
 * Picks single fields out of BX3 text lines: the kind of a notification, paths, property and
 * method names, values, error codes and manuals. The functions keep no state and can be called in
 * any order, each searching the line afresh for its separators. Lines must end in a null
 * character, and only getElementTypeByPrefix() accepts a null pointer. A text field that is
 * missing comes back as an empty String, so callers cannot tell it from one that is present but
 * empty.
 */
#include "protocol/Bx3ProtocolParser.h"

#include "objecttree/ArgumentList.h"

#include "runtime/Bx3ErrorCodes.h"

#include <cctype>
#include <cstring>

namespace {

// Takes the characters from begin up to but not including end. An empty or reversed range gives an
// empty String.
String slice(const char* begin, const char* end)
{
    String text;
    if (end > begin) {
        text.append(begin, static_cast<int>(end - begin));
    }
    return text;
}

// A line shorter than the prefix simply does not match, since the comparison stops at its
// terminator.
bool startsWith(const char* line, const char* prefix)
{
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// Whether the element's type word, which comes before its path, is `marker`
// ("pw ", "pr ", "pv "); the value behind the path may hold anything.
bool markedBeforePath(const char* line, const char* marker)
{
    // In "pr /A.b=pw x" the "pw " stands behind the first slash and does not count. Without a
    // slash, the marker counts wherever it is.
    const char* found = std::strstr(line, marker);
    const char* path = std::strchr(line, '/');
    return found != nullptr && (path == nullptr || found < path);
}

}  // namespace

NotificationType Bx3ProtocolParser::getNotificationTypeFromRemoteNotification(const char* line)
{
    // At least seven characters are needed: "CHG /a" has six and is no notification, "CHG /ab" is
    // one.
    if (std::strlen(line) <= 6) {
        return NOTIFICATION_NONE;
    }
    if (startsWith(line, "CHG ")) {
        return NOTIFICATION_CHG;
    }
    if (startsWith(line, "NEW ")) {
        return NOTIFICATION_NEW;
    }
    if (startsWith(line, "DEL ")) {
        return NOTIFICATION_DEL;
    }
    return NOTIFICATION_NONE;
}

// Index 4 is the first character after a keyword such as "CHG ". Failing a 'p' there, a dot
// anywhere in the line is enough.
bool Bx3ProtocolParser::isPropertyNotification(const char* line)
{
    return (std::strlen(line) > 4 && line[4] == 'p') || std::strchr(line, '.') != nullptr;
}

// Returns a pointer into the caller's line, not a copy, so it lives only as long as that line.
// Null means the type is not a notification.
const char* Bx3ProtocolParser::getRawMessageFromRemoteNotification(const char* line,
                                                                   unsigned int type,
                                                                   bool isProperty)
{
    std::size_t length = std::strlen(line);
    std::size_t offset;
    if (type == NOTIFICATION_CHG && isProperty && length > 4 && line[4] == 'p') {
        // Skips the keyword and a type word of three characters: "CHG pw /A.b=1" gives "/A.b=1".
        // The other cases skip the keyword alone and keep the type word.
        offset = 7;
    } else if (type >= NOTIFICATION_CHG && type <= NOTIFICATION_DEL) {
        offset = 4;
    } else {
        return nullptr;
    }
    // A short line gives its end, never a position behind the terminator.
    return line + (offset < length ? offset : length);
}

// "CHG pw /A/B.c=1" gives "/A/B". A dot before the first slash gives an empty path; with no dot,
// the path runs to the end of the line.
String Bx3ProtocolParser::getRemoteNodePathFromRemoteNotification(const char* line)
{
    const char* slash = std::strchr(line, '/');
    const char* dot = std::strchr(line, '.');
    if (slash == nullptr || (dot != nullptr && dot < slash)) {
        return String();
    }
    return slice(slash, dot != nullptr ? dot : line + std::strlen(line));
}

bool Bx3ProtocolParser::startsWithSignature(const char* line)
{
    for (unsigned int i = 0; i < kSignatureLength; ++i) {
        // The terminator is no hex digit, so a short line stops the loop before anything behind it
        // is read. The cast is needed because isxdigit() is undefined for negative char values.
        if (std::isxdigit(static_cast<unsigned char>(line[i])) == 0) {
            return false;
        }
    }
    return line[kSignatureLength] == BX3SignatureMark;
}

// Only a SET with a slash, a dot and an '=' after the slash has a command path. It includes the
// property: "SET /A.b=1" gives "/A.b".
String Bx3ProtocolParser::getCommandPath(const char* commandText)
{
    if (std::strlen(commandText) <= 4 || !startsWith(commandText, BX3CommandString_SET)) {
        return String();
    }
    const char* slash = std::strchr(commandText, '/');
    if (slash == nullptr || std::strchr(commandText, '.') == nullptr) {
        return String();
    }
    const char* equals = std::strchr(slash, '=');
    if (equals == nullptr) {
        return String();
    }
    return slice(slash, equals);
}

// Only the first character decides, so the line must start at its type word.
Bx3ProtocolParser::ElementType Bx3ProtocolParser::getElementTypeByPrefix(const char* line)
{
    if (line == nullptr) {
        return ElementNone;
    }
    switch (line[0]) {
        case 'n':
            return ElementNode;
        case 'p':
            return ElementProperty;
        case 'm':
            return ElementMethod;
        default:
            return ElementNone;
    }
}

String Bx3ProtocolParser::getPropertyName(const char* line)
{
    const char* dot = std::strchr(line, '.');
    if (dot == nullptr) {
        return String();
    }
    const char* equals = std::strchr(line, '=');
    if (equals == nullptr) {
        return String(dot + 1);
    }
    // The name needs at least one character between dot and '='. An '=' before the dot fails here
    // too, so the dot in "x=1.5" is not taken for the start of a name.
    if (equals < dot + 2) {
        return String();
    }
    return slice(dot + 1, equals);
}

// The value starts behind the first '=', so it may contain more of them. One line feed and then
// one carriage return are cut from the end: "a=1\r\n" gives "1".
String Bx3ProtocolParser::getPropertyValue(const char* line)
{
    const char* equals = std::strchr(line, '=');
    if (equals == nullptr) {
        return String();
    }
    const char* begin = equals + 1;
    const char* end = begin + std::strlen(begin);
    if (end > begin && end[-1] == '\n') {
        --end;
    }
    if (end > begin && end[-1] == '\r') {
        --end;
    }
    return slice(begin, end);
}

// A line with neither marker in front of its path leaves the decision to the caller's default.
bool Bx3ProtocolParser::getPropertyReadOnly(const char* line, bool defaultValue)
{
    if (markedBeforePath(line, "pw ")) {
        return false;
    }
    if (markedBeforePath(line, "pr ")) {
        return true;
    }
    return defaultValue;
}

bool Bx3ProtocolParser::getPropertyVirtual(const char* line, bool defaultValue)
{
    return markedBeforePath(line, "pv ") ? true : defaultValue;
}

String Bx3ProtocolParser::getMethodName(const char* line)
{
    const char* colon = std::strchr(line, ':');
    // The colon needs at least two characters before it.
    if (colon == nullptr || colon < line + 2) {
        return String();
    }
    // Searched from the colon on, so an '=' further left does not matter: "m /A:f=1" gives "f".
    const char* equals = std::strchr(colon, '=');
    return slice(colon + 1, equals != nullptr ? equals : colon + std::strlen(colon));
}

// Keeps everything behind the first '=', line ending included, unlike getPropertyValue().
String Bx3ProtocolParser::getMethodReturnValue(const char* line)
{
    const char* equals = std::strchr(line, '=');
    return equals != nullptr ? String(equals + 1) : String();
}

// Returns 0 for a line that is no error line. An error line without a readable code gives
// BX3_INTERNAL_ERROR, so that it is not mistaken for success.
unsigned int Bx3ProtocolParser::getErrorCode(const char* line)
{
    if (std::strlen(line) <= 4 || line[1] != 'E') {
        return 0;
    }
    const char* marker = std::strstr(line, " %E");
    if (marker == nullptr) {
        return BX3_INTERNAL_ERROR;
    }
    // At most three digits: the code field is always "%03d".
    const char* digits = marker + 3;
    unsigned int code = 0;
    int count = 0;
    // For " %E042" the code goes 0, 4, 42. The terminator is no digit, so a short field ends the
    // loop early.
    while (count < 3 && digits[count] >= '0' && digits[count] <= '9') {
        code = code * 10 + static_cast<unsigned int>(digits[count] - '0');
        ++count;
    }
    return count == 0 ? BX3_INTERNAL_ERROR : code;
}

// The manual is everything behind the first blank at index 3 or later; the length check keeps that
// starting point inside the line.
String Bx3ProtocolParser::getManual(const char* line)
{
    if (std::strlen(line) < 4) {
        return String();
    }
    const char* blank = std::strchr(line + 3, ' ');
    return blank != nullptr ? String(blank + 1) : String();
}

Bx3ErrorCodes_t Bx3ProtocolParser::getMethodArgumentList(Method* method, const char* argumentText,
                                                         ArgumentList* list)
{
    return ArgumentList::splitMethodArguments(method, argumentText, list);
}

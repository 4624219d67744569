/*
 * Turns the lines of a board's answer into a result code and the values the caller asked for. SET,
 * CALL, MAN, OPEN and CLOSE answers must be exactly one line; list answers are walked line by
 * line, where no lines at all is a success with nothing added. A line's code is checked before its
 * content is used. A list walk stops at the first error line and returns its code, so entries
 * added from earlier lines stay in the caller's lists. Null lists are allowed: the codes are still
 * checked.
 */
#include "boards/Bx3ResponseParser.h"

#include "objecttree/ChildNodeNameList.h"
#include "objecttree/MethodNameList.h"
#include "objecttree/PropertyDescriptorList.h"
#include "protocol/BX3Escaper.h"
#include "protocol/Bx3ProtocolParser.h"

#include <cstring>
#include <vector>

namespace {

Bx3ErrorCodes_t codeOf(const String& line)
{
    return static_cast<Bx3ErrorCodes_t>(Bx3ProtocolParser::getErrorCode(line.data()));
}

// The code of a one-line answer; 1 for any other count.
Bx3ErrorCodes_t singleLine(const Bx3ResponseLines& lines)
{
    // Two lines that are both successes still fail here, as does an answer with no lines.
    return lines.size() == 1 ? codeOf(lines.front()) : BX3_SYNTAX_ERROR;
}

// The text behind the last "/", or the whole line without one.
const char* lastElement(const String& line)
{
    // "/a/b" gives "b" and "/a/" gives the empty text. The pointer reaches into the line, so it is
    // valid just as long as the line is unchanged.
    const char* slash = std::strrchr(line.data(), '/');
    return slash != nullptr ? slash + 1 : line.data();
}

Bx3ProtocolParser::ElementType kindOf(const String& line)
{
    return Bx3ProtocolParser::getElementTypeByPrefix(line.data());
}

void addProperty(PropertyDescriptorList* properties, const String& line, bool isVirtual)
{
    // The name and value pointers come from temporaries that end with this statement, so they must
    // not be used after the call.
    properties->addProperty(Bx3ProtocolParser::getPropertyName(line.data()).data(),
                            Bx3ResponseParser::getPropertyValue(line.data()).data(),
                            Bx3ProtocolParser::getPropertyReadOnly(line.data(), true), isVirtual);
}

}  // namespace

String Bx3ResponseParser::getPropertyValue(const char* line)
{
    String escaped = Bx3ProtocolParser::getPropertyValue(line);
    // Unescaping is taken not to lengthen the text, so its size plus one for the NUL is enough: 5
    // escaped characters get 6 bytes.
    std::vector<char> plain(escaped.size() + 1);
    BX3Escaper::unescapeString(escaped.data(), plain.data(), plain.size());
    return String(plain.data());
}

Bx3ErrorCodes_t Bx3ResponseParser::processSetCommand(const Bx3ResponseLines& lines, char* buffer,
                                                     unsigned int size) const
{
    Bx3ErrorCodes_t code = singleLine(lines);
    if (code != BX3_OK) {
        return code;
    }
    const String& line = lines.front();
    // A success line that names no property does not confirm a SET, so it counts as a syntax error
    // and the buffer stays untouched.
    if (Bx3ProtocolParser::getPropertyName(line.data()).size() == 0) {
        return BX3_SYNTAX_ERROR;
    }
    if (buffer != nullptr && size != 0) {
        // strncpy writes no NUL when the value fills the space, hence the next line. With size 4
        // the value "12345" becomes "123"; with size 1 just the NUL is stored.
        std::strncpy(buffer, getPropertyValue(line.data()).data(), size - 1);
        buffer[size - 1] = '\0';
    }
    return BX3_OK;
}

Bx3ErrorCodes_t Bx3ResponseParser::processCallCommand(const Bx3ResponseLines& lines,
                                                      String& methodName, String& returnValue) const
{
    // On failure both outputs keep what they held before, so the caller must look at the code
    // first.
    Bx3ErrorCodes_t code = singleLine(lines);
    if (code != BX3_OK) {
        return code;
    }
    methodName = Bx3ProtocolParser::getMethodName(lines.front().data());
    returnValue = Bx3ProtocolParser::getMethodReturnValue(lines.front().data());
    return BX3_OK;
}

Bx3ErrorCodes_t Bx3ResponseParser::processManCommand(const Bx3ResponseLines& lines,
                                                     String& manual) const
{
    Bx3ErrorCodes_t code = singleLine(lines);
    if (code != BX3_OK) {
        return code;
    }
    manual = Bx3ProtocolParser::getManual(lines.front().data());
    return BX3_OK;
}

Bx3ErrorCodes_t Bx3ResponseParser::processOpenCommand(const Bx3ResponseLines& lines) const
{
    return singleLine(lines);
}

Bx3ErrorCodes_t Bx3ResponseParser::processCloseCommand(const Bx3ResponseLines& lines) const
{
    return singleLine(lines);
}

Bx3ErrorCodes_t Bx3ResponseParser::processGetPropertyCommand(const Bx3ResponseLines& lines,
                                                             String& value, bool* readOnly) const
{
    // Unlike the one-line commands, this one reads the first line and ignores further ones. The
    // empty answer has to be caught first, because front() needs at least one line.
    if (lines.empty()) {
        return BX3_SYNTAX_ERROR;
    }
    const String& line = lines.front();
    Bx3ErrorCodes_t code = codeOf(line);
    if (code != BX3_OK) {
        return code;
    }
    // A virtual property is answered as if it were absent, with value and readOnly left alone.
    if (Bx3ProtocolParser::getPropertyVirtual(line.data(), false)) {
        return BX3_NOT_EXISTS;
    }
    value = getPropertyValue(line.data());
    if (readOnly != nullptr) {
        *readOnly = Bx3ProtocolParser::getPropertyReadOnly(line.data(), true);
    }
    return BX3_OK;
}

Bx3ErrorCodes_t Bx3ResponseParser::processGetChildNodesCommand(const Bx3ResponseLines& lines,
                                                               ChildNodeNameList* children) const
{
    for (const String& line : lines) {
        Bx3ErrorCodes_t code = codeOf(line);
        if (code != BX3_OK) {
            return code;
        }
        if (children != nullptr) {
            children->addChildNodeName(lastElement(line));
        }
    }
    return BX3_OK;
}

Bx3ErrorCodes_t Bx3ResponseParser::processGetvirtualCommand(const Bx3ResponseLines& lines,
                                                            ChildNodeNameList* children) const
{
    for (const String& line : lines) {
        Bx3ErrorCodes_t code = codeOf(line);
        if (code != BX3_OK) {
            return code;
        }
        // Text before the first slash is dropped and the rest kept whole: "x/a/b" gives "/a/b",
        // where processGetChildNodesCommand would give "b". A line without a slash adds an empty
        // name.
        const char* slash = std::strchr(line.data(), '/');
        if (children != nullptr) {
            children->addChildNodeName(slash != nullptr ? slash : "");
        }
    }
    return BX3_OK;
}

Bx3ErrorCodes_t Bx3ResponseParser::processGetPropsCommand(const Bx3ResponseLines& lines,
                                                          PropertyDescriptorList* properties) const
{
    for (const String& line : lines) {
        Bx3ErrorCodes_t code = codeOf(line);
        if (code != BX3_OK) {
            return code;
        }
        // Properties and methods are requested with the same text, so a line without a property
        // name is passed over rather than treated as an error; virtual properties are left out
        // too.
        if (properties == nullptr || Bx3ProtocolParser::getPropertyVirtual(line.data(), false) ||
            Bx3ProtocolParser::getPropertyName(line.data()).size() == 0) {
            continue;
        }
        addProperty(properties, line, false);
    }
    return BX3_OK;
}

Bx3ErrorCodes_t Bx3ResponseParser::processGetMethodsCommand(const Bx3ResponseLines& lines,
                                                            MethodNameList* methods) const
{
    for (const String& line : lines) {
        Bx3ErrorCodes_t code = codeOf(line);
        if (code != BX3_OK) {
            return code;
        }
        // Only method lines: a property value may hold a ":".
        if (methods == nullptr || kindOf(line) != Bx3ProtocolParser::ElementMethod) {
            continue;
        }
        String name = Bx3ProtocolParser::getMethodName(line.data());
        // A method line that yields no name is skipped and the walk goes on.
        if (name.size() != 0) {
            methods->pushBackElement(name.data());
        }
    }
    return BX3_OK;
}

Bx3ErrorCodes_t Bx3ResponseParser::processGetAllCommand(const Bx3ResponseLines& lines,
                                                        ChildNodeNameList* children,
                                                        PropertyDescriptorList* properties,
                                                        MethodNameList* methods) const
{
    for (const String& line : lines) {
        Bx3ErrorCodes_t code = codeOf(line);
        if (code != BX3_OK) {
            return code;
        }
        // The prefix decides which list a line goes to. Virtual properties are kept here and
        // marked, where processGetPropsCommand drops them. A line of another kind has had its code
        // checked and is then ignored.
        switch (kindOf(line)) {
            case Bx3ProtocolParser::ElementNode:
                if (children != nullptr) {
                    children->addChildNodeName(lastElement(line));
                }
                break;
            case Bx3ProtocolParser::ElementProperty:
                if (properties != nullptr) {
                    addProperty(properties, line,
                                Bx3ProtocolParser::getPropertyVirtual(line.data(), false));
                }
                break;
            case Bx3ProtocolParser::ElementMethod:
                if (methods != nullptr) {
                    methods->pushBackElement(Bx3ProtocolParser::getMethodName(line.data()).data());
                }
                break;
            default:
                break;
        }
    }
    return BX3_OK;
}

Bx3ErrorCodes_t Bx3ResponseParser::processGetAllPropertiesAndMethodsCommand(
    const Bx3ResponseLines& lines, PropertyDescriptorList* properties, MethodNameList* methods,
    bool includeVirtual) const
{
    for (const String& line : lines) {
        Bx3ErrorCodes_t code = codeOf(line);
        if (code != BX3_OK) {
            return code;
        }
        Bx3ProtocolParser::ElementType kind = kindOf(line);
        if (kind == Bx3ProtocolParser::ElementProperty && properties != nullptr) {
            bool isVirtual = Bx3ProtocolParser::getPropertyVirtual(line.data(), false);
            // With includeVirtual false a virtual property is dropped; with true it is added with
            // its flag set, so the caller can still tell it apart. Methods are not affected.
            if ((includeVirtual || !isVirtual) &&
                Bx3ProtocolParser::getPropertyName(line.data()).size() != 0) {
                addProperty(properties, line, isVirtual);
            }
        } else if (kind == Bx3ProtocolParser::ElementMethod && methods != nullptr) {
            methods->pushBackElement(Bx3ProtocolParser::getMethodName(line.data()).data());
        }
    }
    return BX3_OK;
}

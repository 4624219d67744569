#pragma once

#include "objecttree/NotificationGeneratorInterface.h"
#include "protocol/BX3CommandType.h"
#include "runtime/Bx3ErrorCodes.h"
#include "runtime/String.h"

#include <array>

class ArgumentList;
class Method;

// Field readers of single BX3 lines and the keyword table of the request
// grammar. Readers never fail: an absent field is the empty text, the
// default or 0. Values come back as sent, still escaped.
class Bx3ProtocolParser
{
public:
    static constexpr const char* BX3CommandString_GETALL = "GETALL";
    static constexpr const char* BX3CommandString_GET = "GET";
    static constexpr const char* BX3CommandString_SET = "SET";
    static constexpr const char* BX3CommandString_CALL = "CALL";
    static constexpr const char* BX3CommandString_MAN = "MAN";
    static constexpr const char* BX3CommandString_OPEN = "OPEN";
    static constexpr const char* BX3CommandString_CLOSE = "CLOSE";
    static constexpr const char* BX3CommandString_SERVICE = "SERVICE";

    struct CommandEntry
    {
        const char* keyword;
        BX3CommandType type;
    };
    // Keywords match as prefixes in this order, so GETALL stands before GET.
    static constexpr std::array<CommandEntry, 8> BX3CommandMap = {{
        {BX3CommandString_GETALL, BX3CommandType::GetAll},
        {BX3CommandString_GET, BX3CommandType::Get},
        {BX3CommandString_SET, BX3CommandType::Set},
        {BX3CommandString_CALL, BX3CommandType::Call},
        {BX3CommandString_MAN, BX3CommandType::Man},
        {BX3CommandString_OPEN, BX3CommandType::Open},
        {BX3CommandString_CLOSE, BX3CommandType::Close},
        {BX3CommandString_SERVICE, BX3CommandType::Service},
    }};

    // The property name that asks for every property and method of a node.
    static constexpr const char* BX3PostFix_AllProp = "*";
    static constexpr char BX3Query_Prop = '.';
    static constexpr char BX3Query_Method = ':';
    static constexpr char BX3Query_Node = '\0';

    // A signed request begins with four hexadecimal digits and "#".
    static constexpr unsigned int kSignatureLength = 4;
    static constexpr char BX3SignatureMark = '#';
    static bool startsWithSignature(const char* line);

    // Element kinds of a reply line, by its first character.
    enum ElementType { ElementNone = 0, ElementNode = 1, ElementProperty = 2, ElementMethod = 3 };

    static NotificationType getNotificationTypeFromRemoteNotification(const char* line);
    static bool isPropertyNotification(const char* line);
    // Where the payload of a notification starts, or null for another type.
    static const char* getRawMessageFromRemoteNotification(const char* line, unsigned int type,
                                                           bool isProperty);
    static String getRemoteNodePathFromRemoteNotification(const char* line);
    // The path and property of an unsigned SET ("/A/B.c" of "SET /A/B.c=1");
    // empty for anything else, a signed SET included.
    static String getCommandPath(const char* commandText);
    static ElementType getElementTypeByPrefix(const char* line);
    static String getPropertyName(const char* line);
    static String getPropertyValue(const char* line);
    static bool getPropertyReadOnly(const char* line, bool defaultValue);
    static bool getPropertyVirtual(const char* line, bool defaultValue);
    static String getMethodName(const char* line);
    static String getMethodReturnValue(const char* line);
    static unsigned int getErrorCode(const char* line);
    static String getManual(const char* line);
    // The CALL argument splitter of the tree (ArgumentList::splitMethodArguments).
    [[nodiscard]] static Bx3ErrorCodes_t getMethodArgumentList(Method* method,
                                                               const char* argumentText,
                                                               ArgumentList* list);
};

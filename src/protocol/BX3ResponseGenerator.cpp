/*
 * Turns a finished message or a notification request into the CR LF ended text for the client.
 * generateResponse binds the message, empties response_, lets the other methods append their
 * pieces and stores the result in the message. The responseAdd methods share that one buffer, so
 * the order of the calls is the order on the wire: prefix, path, name, value, line end.
 * generateNotification is static and uses none of this state; it builds its line in buffers of the
 * calling thread.
 */
#include "protocol/BX3ResponseGenerator.h"

#include "protocol/BX3Escaper.h"
#include "protocol/NotificationRequest.h"
#include "protocol/ProtocolNotification.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr unsigned short kReplyBlockSize = 2048;
constexpr unsigned short kNotificationBlockSize = 8192;
// A CALL result is sent up to the request limit.
constexpr unsigned int kMaxMethodResultLength = Command::kMaxCommandLength;

// Syntax and command errors share a prefix because both quote the request text. For a value not
// listed here the nullptr makes generateErrorResponse write no line.
const char* errorPrefixText(BX3ErrorPrefixType_t prefix)
{
    switch (prefix) {
        case BX3_ERROR_PREFIX_SYNTAX:
        case BX3_ERROR_PREFIX_COMMAND:
            return "-E ";
        case BX3_ERROR_PREFIX_NODE:
            return "nE ";
        case BX3_ERROR_PREFIX_PROPERTY:
            return "pE ";
        case BX3_ERROR_PREFIX_METHOD:
            return "mE ";
        default:
            return nullptr;
    }
}

bool isAllowedInReply(unsigned char c)
{
    // Bytes from 0x80 up fail, so a UTF-8 character outside ASCII disappears with all its bytes.
    return (c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

BX3ResponseGenerator::BX3ResponseGenerator() : message_(nullptr), response_("", kReplyBlockSize) {}

BX3ResponseGenerator::~BX3ResponseGenerator() = default;

void BX3ResponseGenerator::init(Bx3ProtocolMessage* bound)
{
    // The generator serves one request after another; without this the reply would begin with the
    // text of the previous one.
    response_.clear();
    message_ = bound;
}

void BX3ResponseGenerator::endLine()
{
    response_.append("\r\n", 2);
}

void BX3ResponseGenerator::generateResponse(Bx3ProtocolMessage* bound)
{
    init(bound);
    if (message_ == nullptr) {
        return;
    }
    // The signature lines go around whatever the reply is, an error line included, so that the
    // client can match the frame to its request.
    if (message_->isSignaturePresent()) {
        generateResponseSignature(true);
    }
    if (message_->isErrorPresent()) {
        // An error replaces the result lines, even if execution had already gathered some results.
        generateErrorResponse(message_->getErrorPrefix());
    } else {
        switch (message_->getCommandType()) {
            case BX3CommandType::GetAll:
                generateResponseChildNodes(false);
                generateResponseProperties(false);
                generateResponseMethods(false);
                break;
            case BX3CommandType::Get:
                // A GET answers either with the properties and methods or with the child nodes,
                // not with both.
                if (message_->isPropertyQuery()) {
                    generateResponseProperties(false);
                    generateResponseMethods(false);
                } else {
                    generateResponseChildNodes(false);
                }
                break;
            case BX3CommandType::Set:
                generateResponseProperties(false);
                break;
            case BX3CommandType::Call:
                generateResponseMethodCall();
                break;
            case BX3CommandType::Man:
                if (message_->isPropertyQuery()) {
                    generateResponseProperties(true);
                } else if (message_->isMethodQuery()) {
                    generateResponseMethods(true);
                } else {
                    generateResponseChildNodes(true);
                }
                break;
            case BX3CommandType::Open:
                generateResponseSubscribe(true);
                break;
            case BX3CommandType::Close:
                generateResponseSubscribe(false);
                break;
            default:
                break;
        }
    }
    if (message_->isSignaturePresent()) {
        generateResponseSignature(false);
    }
    // A successful SERVICE has written its reply itself, without a frame.
    if (message_->getCommandType() == BX3CommandType::Service && !message_->isErrorPresent()) {
        // Leaving before setResponse keeps the handler's text; signature lines gathered in
        // response_ are not sent. A failed SERVICE goes on and gets its error line like other
        // commands.
        return;
    }
    message_->setResponse(response_);
}

void BX3ResponseGenerator::generateResponseSignature(bool opening)
{
    if (opening) {
        response_.append('{');
        response_.append(message_->getSignature(), Bx3ProtocolMessage::kSignatureLength);
    } else {
        response_.append('}');
    }
    endLine();
}

// With manual set, the node manual of the request path; otherwise one line
// per child of every listed node.
void BX3ResponseGenerator::generateResponseChildNodes(bool manual)
{
    if (manual) {
        responseAddPrefix("nm ");
        responseAddNodePath();
        responseAddManual();
        endLine();
        return;
    }
    // A listed node without children adds no line, so the reply can be empty.
    for (const auto& entry : message_->getMultipleNodeList()) {
        const ChildNodeNameList& children = entry.second;
        // Children of the root are "/" and the name, without a second "/".
        bool root = std::strcmp(entry.first.data(), "/") == 0;
        for (unsigned int i = 0; i < children.getElementCount(); ++i) {
            // Child "B" of "/A" gives "n- /A/B", and child "B" of the root gives "n- /B".
            responseAddPrefix("n- ");
            responseAddNodePath(entry.first.data());
            if (!root) {
                response_.append('/');
            }
            responseAddNodeName(children.getElement(i));
            endLine();
        }
    }
}

// A property line is put together as "pr /A.x=5" for a read-only x of "/A" that holds 5, and with
// "pw" when it can be written. The manual form takes path and name from the request instead of the
// result lists.
void BX3ResponseGenerator::generateResponseProperties(bool manual)
{
    if (manual) {
        responseAddPrefix("pm ");
        responseAddNodePath();
        responseAddPropertyName();
        responseAddManual();
        endLine();
        return;
    }
    // Declared outside the loops so that its storage is reused from one property to the next.
    std::string value;
    for (const auto& entry : message_->getMultiplePropList()) {
        const PropertyDescriptorList& list = entry.second;
        for (unsigned int i = 0; i < list.getPropertyCount(); ++i) {
            const PropertyDescriptor* descriptor = list.getPropertyDescriptorByIndex(i);
            responseAddPropertyPrefix(descriptor->readOnly);
            responseAddNodePath(entry.first.data());
            responseAddPropertyName(descriptor->name);
            // The filter works in place; the message's snapshot stays as it is.
            value = descriptor->value;
            // For an empty value &value[0] is the terminator, which the filter may rewrite with
            // the same zero. Filtering can leave the string's size larger than its text; the
            // escaper stops at the terminator, and the next assignment sets the size anew.
            responseAddPropertyValue(&value[0], descriptor->filterForbiddenCharacters);
            endLine();
        }
    }
}

void BX3ResponseGenerator::generateResponseMethods(bool manual)
{
    if (manual) {
        responseAddPrefix("mm ");
        responseAddNodePath();
        responseAddMethodName();
        responseAddManual();
        endLine();
        return;
    }
    // Method f of "/A" gives the line "m- /A:f".
    for (const auto& entry : message_->getMultipleMethodList()) {
        const MethodNameList& methods = entry.second;
        for (unsigned int i = 0; i < methods.getElementCount(); ++i) {
            responseAddPrefix("m- ");
            responseAddNodePath(entry.first.data());
            responseAddMethodName(methods.getElement(i));
            endLine();
        }
    }
}

// The line reads "mO /A:f=" and the result. It is written for an empty result too and then ends at
// the equals sign, which tells the client that the call succeeded.
void BX3ResponseGenerator::generateResponseMethodCall()
{
    responseAddPrefix("mO ");
    responseAddNodePath();
    responseAddMethodName();
    response_.append('=');
    responseAddMethodCallRetVal();
    endLine();
}

void BX3ResponseGenerator::generateResponseSubscribe(bool opened)
{
    // BX3CommandProcessor puts the path into this list after a successful OPEN or CLOSE, so the
    // reply confirms what was really done.
    const ChildNodeNameList& paths = message_->getNodeList();
    for (unsigned int i = 0; i < paths.getElementCount(); ++i) {
        responseAddPrefix(opened ? "o- " : "c- ");
        responseAddNodePath(paths.getElement(i));
        endLine();
    }
}

void BX3ResponseGenerator::generateErrorResponse(BX3ErrorPrefixType_t prefix)
{
    const char* prefixText = errorPrefixText(prefix);
    // No line at all for an unlisted prefix; a signature frame would then enclose nothing.
    if (prefixText == nullptr) {
        return;
    }
    responseAddPrefix(prefixText);
    switch (prefix) {
        case BX3_ERROR_PREFIX_SYNTAX:
        case BX3_ERROR_PREFIX_COMMAND:
            response_.append(message_->getCommand());
            break;
        case BX3_ERROR_PREFIX_NODE:
            responseAddNodePath();
            break;
        case BX3_ERROR_PREFIX_PROPERTY:
            responseAddNodePath();
            responseAddPropertyName();
            break;
        // Only the method prefix arrives here, since other unlisted values have already returned
        // above.
        default:
            responseAddNodePath();
            responseAddMethodName();
            break;
    }
    // Error 1 is written as " %E001: ". The width of three is a minimum: a ten-digit code takes 15
    // characters and the terminator, which just fills the 16 bytes. The "%" goes out bare here,
    // while one inside a value is escaped, so a client can tell them apart.
    char code[16];
    std::snprintf(code, sizeof(code),
                  " %%E%03u: ", static_cast<unsigned int>(message_->getErrorCode()));
    response_.append(code);
    response_.append(getErrorCodeString(message_->getErrorCode()));
    endLine();
}

void BX3ResponseGenerator::responseAddPrefix(const char* text)
{
    response_.append(text);
}

void BX3ResponseGenerator::responseAddPropertyPrefix(bool readOnly)
{
    response_.append(readOnly ? "pr " : "pw ");
}

void BX3ResponseGenerator::responseAddNodePath()
{
    const String& path = message_->requestPathText();
    response_.append(path.data(), static_cast<int>(path.size()));
}

void BX3ResponseGenerator::responseAddNodePath(const char* text)
{
    response_.append(text);
}

void BX3ResponseGenerator::responseAddPropertyName()
{
    responseAddPropertyName(message_->getPropertyName().data());
}

void BX3ResponseGenerator::responseAddPropertyName(const char* text)
{
    response_.append('.');
    response_.append(text);
}

void BX3ResponseGenerator::responseAddMethodName()
{
    responseAddMethodName(message_->getMethodName().data());
}

void BX3ResponseGenerator::responseAddMethodName(const char* text)
{
    response_.append(':');
    response_.append(text);
}

void BX3ResponseGenerator::responseAddMethodCallRetVal()
{
    const String& value = message_->getMethodRetValue();
    // Works on a copy, so the message keeps its full result. The limit is applied before escaping:
    // the text on the wire can be up to twice as long when its characters need a backslash.
    std::string text(value.data(),
                     value.size() > kMaxMethodResultLength ? kMaxMethodResultLength : value.size());
    filterForbiddenCharactersInPlace(&text[0]);
    // Escaped like a value: a result holding a line end must not put a
    // line of its own into the client's stream.
    BX3Escaper::appendEscaped(response_, text.c_str());
}

// With filter set the caller's text is changed, so the caller passes a copy. Filtering comes first
// and lets tab, CR and LF through; the escaper then turns them into pairs, so a value cannot break
// its line.
void BX3ResponseGenerator::responseAddPropertyValue(char* text, bool filter)
{
    response_.append('=');
    if (filter) {
        filterForbiddenCharactersInPlace(text);
    }
    BX3Escaper::appendEscaped(response_, text);
}

void BX3ResponseGenerator::responseAddManual()
{
    response_.append(' ');
    response_.append(message_->getManual().data());
}

void BX3ResponseGenerator::responseAddNodeName(const char* text)
{
    response_.append(text);
}

unsigned int BX3ResponseGenerator::filterForbiddenCharactersInPlace(char* text)
{
    unsigned int in = 0;
    unsigned int out = 0;
    for (; text[in] != '\0'; ++in) {
        if (isAllowedInReply(static_cast<unsigned char>(text[in]))) {
            // out never runs ahead of in, so only characters already read are overwritten. For
            // "a", 0x07, "b" the text becomes "ab" and 3 is returned.
            text[out++] = text[in];
        }
    }
    text[out] = '\0';
    return in;
}

// The lines read "CHG /A.x=5", "NEW pw /A.x=5", "DEL pr /A.x" for properties and "NEW /A" or "DEL
// /A" for nodes. An early return leaves the notification's response text untouched.
void BX3ResponseGenerator::generateNotification(const NotificationRequest* request,
                                                ProtocolNotification* notification)
{
    if (request == nullptr || notification == nullptr) {
        return;
    }
    const char* keyword;
    switch (request->getType()) {
        case NOTIFICATION_CHG:
            keyword = "CHG ";
            break;
        case NOTIFICATION_NEW:
            keyword = "NEW ";
            break;
        case NOTIFICATION_DEL:
            keyword = "DEL ";
            break;
        default:
            return;
    }
    // Built in the thread's own buffer, whose block is cleared only as far
    // as its last text reached, and copied into the notice once.
    thread_local String text("", kNotificationBlockSize);
    thread_local std::string value;
    // The buffer lives as long as its thread and still holds the previous notification.
    text.clear();
    text.append(keyword);
    const NodePath path = request->getNodePath();
    if (!request->isPropertyNotification()) {
        // A created or deleted node; a change always concerns a property.
        if (request->getType() == NOTIFICATION_CHG) {
            // The keyword is already in the buffer, but without setResponse none of it gets into
            // the notification.
            return;
        }
        Bx3ProtocolMessage::appendPathText(text, path);
    } else {
        // A change leaves out the access mode; only a new or deleted property carries "pr" or
        // "pw".
        if (request->getType() != NOTIFICATION_CHG) {
            text.append(request->isPropertyReadOnly() ? "pr " : "pw ");
        }
        Bx3ProtocolMessage::appendPathText(text, path);
        text.append('.');
        text.append(request->getPropertyName());
        // A deleted property is named without a value, so getPropertyValue is not called for it.
        if (request->getType() != NOTIFICATION_DEL) {
            text.append('=');
            // Sized from the value: a long value goes out whole. A notice has
            // no error form: a value that cannot be read goes out as the
            // text it left, the change itself is still news to the client.
            (void)request->getPropertyValue(value);
            BX3Escaper::appendEscaped(text, value.c_str());
        }
    }
    text.append("\r\n", 2);
    notification->setResponse(text);
}

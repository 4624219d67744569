/*
 * Builds the request line for a command by switching on its kind. Each builder except the
 * GETVIRTUAL one begins with keyword and slashed path, appends what its kind needs (a property
 * after a dot, a method after a colon) and closes with CR LF. Values pass through the escaper on
 * the way in; nothing is kept between calls.
 */
#include "boards/Bx3CommandGenerator.h"

#include "boards/Bx3ClientCommand.h"
#include "protocol/BX3Escaper.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kAllProperties = ".*";

// Keyword, blank and path: the start of every command but GETVIRTUAL.
String start(const char* keyword, const Bx3ClientCommand* command)
{
    String text(keyword);
    text.append(' ');
    text.append(Bx3CommandGenerator::remotePath(command->getNodeName().data()).data());
    return text;
}

}  // namespace

// Null and the empty name both give "/", "a/b" gives "/a/b", and "/a" stays as it is, so one node
// has one text whether or not the caller wrote the slash.
String Bx3CommandGenerator::remotePath(const char* nodeName)
{
    String path;
    if (nodeName == nullptr || nodeName[0] != '/') {
        path.append('/');
    }
    if (nodeName != nullptr) {
        path.append(nodeName);
    }
    return path;
}

String Bx3CommandGenerator::genBx3Command(const Bx3ClientCommand* command) const
{
    // An empty text, without even a line end, stands for no command: here for null, below for a
    // kind that has no case.
    if (command == nullptr) {
        return String();
    }
    switch (command->getOperation()) {
        case GET_CHILD_NODES:
        case GET_PROPERTIES:
        case GET_PROPERTY:
        case GET_METHODS:
        case GET_PROPERTIES_AND_METHODS:
            return genGetCommand(command);
        case GET_VIRTUAL:
            // The request carries no path, so the command's node name plays no part.
            return getGetvirtualCommand();
        case GET_ALL:
            return genGetAllCommand(command);
        case SET_PROPERTY:
            return genSetCommand(command);
        case CALL_METHOD:
            return genCallCommand(command);
        case MAN_NODE:
        case MAN_PROPERTY:
        case MAN_METHOD:
            return genManCommand(command);
        case CPU_OPEN:
        case CPU_CLOSE:
        case CLIENT_OPEN:
        case CLIENT_CLOSE:
            return genSubscribeCommand(command);
    }
    return String();
}

String Bx3CommandGenerator::genGetCommand(const Bx3ClientCommand* command) const
{
    String text = start("GET", command);
    // The three list kinds send the same line, for example "GET /a.*", so telling properties from
    // methods is left to whoever reads the answer. GET_CHILD_NODES takes the default branch and
    // sends the bare path.
    switch (command->getOperation()) {
        case GET_PROPERTIES:
        case GET_METHODS:
        case GET_PROPERTIES_AND_METHODS:
            text.append(kAllProperties);
            break;
        case GET_PROPERTY:
            text.append('.');
            text.append(command->getPropertyName().data());
            break;
        default:
            break;
    }
    text.append(kLineEnd);
    return text;
}

String Bx3CommandGenerator::getGetvirtualCommand() const
{
    return String("GETVIRTUAL\r\n");
}

String Bx3CommandGenerator::genGetAllCommand(const Bx3ClientCommand* command) const
{
    String text = start("GETALL", command);
    text.append(kLineEnd);
    return text;
}

String Bx3CommandGenerator::genSetCommand(const Bx3ClientCommand* command) const
{
    String text = start("SET", command);
    text.append('.');
    text.append(command->getPropertyName().data());
    text.append('=');
    BX3Escaper::appendEscaped(text, command->getValue().data());
    text.append(kLineEnd);
    return text;
}

String Bx3CommandGenerator::genCallCommand(const Bx3ClientCommand* command) const
{
    String text = start("CALL", command);
    text.append(':');
    text.append(command->getMethodName().data());
    text.append('(');
    // Node "a", method "m" and value "1" give "CALL /a:m(1)"; the brackets are appended even for
    // an empty value.
    BX3Escaper::appendEscaped(text, command->getValue().data());
    text.append(')');
    text.append(kLineEnd);
    return text;
}

String Bx3CommandGenerator::genManCommand(const Bx3ClientCommand* command) const
{
    String text = start("MAN", command);
    if (command->getOperation() == MAN_PROPERTY) {
        text.append('.');
        text.append(command->getPropertyName().data());
    } else if (command->getOperation() == MAN_METHOD) {
        text.append(':');
        text.append(command->getMethodName().data());
    }
    text.append(kLineEnd);
    return text;
}

String Bx3CommandGenerator::genSubscribeCommand(const Bx3ClientCommand* command) const
{
    // CPU and client kinds give the same text, so this line does not tell the board which of the
    // two asked.
    String text =
        start(Bx3ClientCommand::isOpen(command->getOperation()) ? "OPEN" : "CLOSE", command);
    text.append(kLineEnd);
    return text;
}

/*
 * Holds the pieces of one board command and classifies command kinds. The constructor files the
 * name as method or property once, by kind; genBx3Command later passes the object to the
 * generator, which reads the pieces back through the getters.
 */
#include "boards/Bx3ClientCommand.h"

#include "boards/Bx3CommandGenerator.h"
#include "objecttree/NodePath.h"

Bx3ClientCommand::Bx3ClientCommand(BX3OperationType operation, const NodePath* path,
                                   const String& name, const String& value)
    : operation_(operation), value_(value)
{
    if (path != nullptr) {
        nodeName_ = path->getFullPath();
    }
    if (operation == CALL_METHOD || operation == MAN_METHOD) {
        methodName_ = name;
    } else {
        propertyName_ = name;
    }
}

Bx3ClientCommand::~Bx3ClientCommand() = default;

String Bx3ClientCommand::genBx3Command() const
{
    // The generator holds no state: a temporary one is the shared one.
    return Bx3CommandGenerator().genBx3Command(this);
}

bool Bx3ClientCommand::isSubscriptionCommand(BX3OperationType operation)
{
    // Works by range: the four open and close kinds must stay adjacent in the enum, from CPU_OPEN
    // to CLIENT_CLOSE, or an unrelated kind in between would count as a subscription.
    return operation >= CPU_OPEN && operation <= CLIENT_CLOSE;
}

bool Bx3ClientCommand::isClientCommand(BX3OperationType operation)
{
    return operation == CLIENT_OPEN || operation == CLIENT_CLOSE;
}

bool Bx3ClientCommand::isOpen(BX3OperationType operation)
{
    return operation == CPU_OPEN || operation == CLIENT_OPEN;
}

bool Bx3ClientCommand::isClose(BX3OperationType operation)
{
    return operation == CPU_CLOSE || operation == CLIENT_CLOSE;
}

bool Bx3ClientCommand::isCpuCommand(BX3OperationType operation)
{
    return operation == CPU_OPEN || operation == CPU_CLOSE;
}

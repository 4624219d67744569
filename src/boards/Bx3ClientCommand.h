#pragma once

#include "boards/BX3OperationType.h"
#include "runtime/String.h"

class NodePath;

// What one command to a board asks: its kind, the node it names, a
// property or method name and a value. Values are kept plain; the command
// text escapes them (Bx3CommandGenerator).
class Bx3ClientCommand
{
public:
    // The name is the method name for CALL_METHOD and MAN_METHOD and the
    // property name otherwise. A null path gives an empty node name.
    Bx3ClientCommand(BX3OperationType operation, const NodePath* path, const String& name,
                     const String& value);
    virtual ~Bx3ClientCommand();
    Bx3ClientCommand(const Bx3ClientCommand&) = delete;
    Bx3ClientCommand& operator=(const Bx3ClientCommand&) = delete;

    BX3OperationType getOperation() const { return operation_; }
    const String& getNodeName() const { return nodeName_; }
    const String& getPropertyName() const { return propertyName_; }
    const String& getMethodName() const { return methodName_; }
    const String& getValue() const { return value_; }
    unsigned short getSignature() const { return signature_; }
    void setSignature(unsigned short signature) { signature_ = signature; }

    // The command's text without signature, as the board is sent it.
    String genBx3Command() const;

    static bool isSubscriptionCommand(BX3OperationType operation);
    static bool isClientCommand(BX3OperationType operation);
    static bool isOpen(BX3OperationType operation);
    static bool isClose(BX3OperationType operation);
    static bool isCpuCommand(BX3OperationType operation);

private:
    BX3OperationType operation_;
    String nodeName_;
    String propertyName_;
    String methodName_;
    String value_;
    unsigned short signature_ = 0;
};

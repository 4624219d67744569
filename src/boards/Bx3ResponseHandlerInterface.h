#pragma once

#include "objecttree/NotificationGeneratorInterface.h"
#include "runtime/String.h"

// What a board's response buffer hands on: complete answers and property
// notifications. Implemented by the mounted device.
class Bx3ResponseHandlerInterface
{
public:
    virtual ~Bx3ResponseHandlerInterface() = default;

    // One complete answer: the text between its frame lines, as sent.
    virtual void handleBx3Response(String& blockText, unsigned short signature) = 0;
    // One CHG, NEW or DEL of a property; the value still escaped. True
    // when the line has been dealt with.
    virtual bool handleBx3PropertyNotification(NotificationType kind, String& nodePath,
                                               String& propertyName, String& value,
                                               bool readOnly) = 0;
};

#pragma once

#include "objecttree/ChildNodeNameList.h"
#include "objecttree/MethodNameList.h"
#include "objecttree/PropertyDescriptorList.h"
#include "runtime/Bx3ErrorCodes.h"
#include "runtime/String.h"

// What an asynchronous board command read from its answer; which fields
// are filled depends on the command's kind.
struct AsyncCommandDescriptor
{
    int operation = 0;
    int callbackType = 0;
    // A Bx3ErrorCodes_t value.
    int resultCode = BX3_OK;
    ChildNodeNameList childNodes;
    PropertyDescriptorList properties;
    MethodNameList methodNames;
    String methodName;
    String returnValue;
    // The command's node name, and, for property reads, the node the
    // properties belong to.
    String nodePath;
    String propertyNodePath;
};

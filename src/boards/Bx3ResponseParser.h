#pragma once

#include "runtime/Bx3ErrorCodes.h"
#include "runtime/String.h"

#include <list>

class ChildNodeNameList;
class MethodNameList;
class PropertyDescriptorList;

// The lines of one board answer, as the board sent them (escaped), without
// their line ends.
using Bx3ResponseLines = std::list<String>;

// Reads a board's answer lines per command kind. An error line (second
// character "E") answers its own code; a list reading stops at the first
// one and keeps what it read before. Property values are unescaped here,
// once; method results and manuals are sent plain and are taken as they
// are. Holds no state; one instance serves every board and thread.
class Bx3ResponseParser
{
public:
    // Exactly one line, else 1. The echoed value goes into buffer, cut to
    // size - 1 characters and terminated (null buffer with size 0: none).
    [[nodiscard]] Bx3ErrorCodes_t processSetCommand(const Bx3ResponseLines& lines, char* buffer,
                                                    unsigned int size) const;
    [[nodiscard]] Bx3ErrorCodes_t processCallCommand(const Bx3ResponseLines& lines,
                                                     String& methodName, String& returnValue) const;
    [[nodiscard]] Bx3ErrorCodes_t processManCommand(const Bx3ResponseLines& lines,
                                                    String& manual) const;
    [[nodiscard]] Bx3ErrorCodes_t processOpenCommand(const Bx3ResponseLines& lines) const;
    [[nodiscard]] Bx3ErrorCodes_t processCloseCommand(const Bx3ResponseLines& lines) const;
    // The first line only; a virtual property answers 2 and leaves the value.
    [[nodiscard]] Bx3ErrorCodes_t processGetPropertyCommand(const Bx3ResponseLines& lines,
                                                            String& value, bool* readOnly) const;
    [[nodiscard]] Bx3ErrorCodes_t processGetChildNodesCommand(const Bx3ResponseLines& lines,
                                                              ChildNodeNameList* children) const;
    [[nodiscard]] Bx3ErrorCodes_t processGetvirtualCommand(const Bx3ResponseLines& lines,
                                                           ChildNodeNameList* children) const;
    [[nodiscard]] Bx3ErrorCodes_t processGetPropsCommand(const Bx3ResponseLines& lines,
                                                         PropertyDescriptorList* properties) const;
    [[nodiscard]] Bx3ErrorCodes_t processGetMethodsCommand(const Bx3ResponseLines& lines,
                                                           MethodNameList* methods) const;
    [[nodiscard]] Bx3ErrorCodes_t processGetAllCommand(const Bx3ResponseLines& lines,
                                                       ChildNodeNameList* children,
                                                       PropertyDescriptorList* properties,
                                                       MethodNameList* methods) const;
    [[nodiscard]] Bx3ErrorCodes_t processGetAllPropertiesAndMethodsCommand(
        const Bx3ResponseLines& lines, PropertyDescriptorList* properties, MethodNameList* methods,
        bool includeVirtual) const;

    // The value field of a property line or notification, unescaped.
    static String getPropertyValue(const char* line);
};

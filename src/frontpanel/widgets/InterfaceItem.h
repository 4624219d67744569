#pragma once

#include <QtPlugin>

// Everything that can carry the hover mark. Collections reach it through
// qobject_cast, so each implementing class names it in Q_INTERFACES.
class InterfaceItem
{
public:
    virtual ~InterfaceItem() = default;
    virtual void normal() = 0;
    virtual void hover() = 0;
    virtual void select() = 0;

protected:
    InterfaceItem() = default;
    InterfaceItem(const InterfaceItem&) = default;
    InterfaceItem& operator=(const InterfaceItem&) = default;
};

Q_DECLARE_INTERFACE(InterfaceItem, "InterfaceItem")

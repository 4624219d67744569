/*
 * Stores a method's name as a copy of its own and hands out shared pointers even to a method that
 * no shared pointer manages yet.
 */
#include "objecttree/Method.h"

#include "objecttree/CallerOwned.h"

#include "runtime/TextFunctions.h"

Method::Method(const char* name)
    : name_(strdupUsingNew(name != nullptr ? name : "")), parent_(nullptr)
{}

Method::~Method() = default;

const char* Method::getName() const
{
    return name_.get();
}

std::shared_ptr<Method> Method::getSharedPointer()
{
    // The lock yields null when no shared pointer owns this object; the one made below then
    // carries the CallerOwned deleter instead of the default delete.
    std::shared_ptr<Method> self = weak_from_this().lock();
    if (!self) {
        self = std::shared_ptr<Method>(this, CallerOwned());
    }
    return self;
}

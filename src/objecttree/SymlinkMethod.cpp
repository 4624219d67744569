/*
 * Forwards argument count, manual and calls to a target method it co-owns; without a target it
 * reports no arguments, an empty manual and BX3_NOT_EXISTS, leaving the result buffer untouched.
 */
#include "objecttree/SymlinkMethod.h"

#include <utility>

SymlinkMethod::SymlinkMethod(const char* name, std::shared_ptr<Method> target)
    : Method(name), target_(std::move(target))
{}

SymlinkMethod::~SymlinkMethod() = default;

unsigned int SymlinkMethod::getArgumentCount() const
{
    return target_ ? target_->getArgumentCount() : 0;
}

const char* SymlinkMethod::getManual() const
{
    return target_ ? target_->getManual() : "";
}

Bx3ErrorCodes_t SymlinkMethod::call(ArgumentList* arguments, char* result, unsigned int size)
{
    return target_ ? target_->call(arguments, result, size) : BX3_NOT_EXISTS;
}

#pragma once

#include "objecttree/Method.h"

#include <memory>

// Shows another node's method under a second node and name.
class SymlinkMethod : public Method
{
public:
    SymlinkMethod(const char* name, std::shared_ptr<Method> target);
    ~SymlinkMethod() override;

    unsigned int getArgumentCount() const override;
    const char* getManual() const override;
    [[nodiscard]] Bx3ErrorCodes_t call(ArgumentList* arguments, char* result,
                                       unsigned int size) override;

private:
    std::shared_ptr<Method> target_;
};

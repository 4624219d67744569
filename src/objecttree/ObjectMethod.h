#pragma once

#include "objecttree/Method.h"
#include "runtime/TextFunctions.h"

#include <memory>

// Binds a method name to a member function of the node class that owns it.
// The node lock of the method's node is held around call(); nothing here
// locks.
template <typename T>
class ObjectMethod : public Method
{
public:
    using Callback = Bx3ErrorCodes_t (T::*)(ArgumentList* arguments, char* result,
                                            unsigned int size);

    ObjectMethod(const char* name, T* object, Callback callback, unsigned int argumentCount)
        : Method(name), object_(object), callback_(callback), argumentCount_(argumentCount)
    {}
    ~ObjectMethod() override = default;

    // A private copy: the caller's text may go away.
    void setManual(const char* text)
    {
        manual_.reset(text != nullptr ? strdupUsingNew(text) : nullptr);
    }

    unsigned int getArgumentCount() const override { return argumentCount_; }
    const char* getManual() const override { return manual_ ? manual_.get() : ""; }
    [[nodiscard]] Bx3ErrorCodes_t call(ArgumentList* arguments, char* result,
                                       unsigned int size) override
    {
        if (object_ == nullptr || callback_ == nullptr) {
            return BX3_INTERNAL_ERROR;
        }
        return (object_->*callback_)(arguments, result, size);
    }

private:
    T* object_;
    Callback callback_;
    unsigned int argumentCount_;
    std::unique_ptr<char[]> manual_;
};

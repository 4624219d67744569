/*
 * Turns JsonFieldGetterError values into std::error_code: make_error_code pairs the number with
 * one shared category object, and that category translates the number back into text when
 * message() is asked for.
 */
#include "runtime/JsonFieldGetterError.h"

#include <string>

namespace bxr {
namespace jsonutils {

namespace {

class JsonErrorCategory : public std::error_category
{
public:
    const char* name() const noexcept override { return "bxr-jsonutil-error"; }

    std::string message(int code) const override
    {
        switch (static_cast<JsonFieldGetterError>(code)) {
            case JsonFieldGetterError::Ok:
                return "Ok";
            case JsonFieldGetterError::MissingRequiredField:
                return "MissingRequiredField";
            case JsonFieldGetterError::InvalidFieldType:
                return "InvalidFieldType";
        }
        // Reached by numbers outside the enum, since an error_code can carry any int: 7 gives
        // "bxr-jsonutil-error:7".
        return std::string(name()) + ":" + std::to_string(code);
    }
};

// Equality of error codes compares the category's address, so every code must refer to this one
// instance.
const JsonErrorCategory& category()
{
    static const JsonErrorCategory instance;
    return instance;
}

}  // namespace

std::error_code make_error_code(JsonFieldGetterError error)
{
    return {static_cast<int>(error), category()};
}

}  // namespace jsonutils
}  // namespace bxr

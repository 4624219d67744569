#pragma once

#include <system_error>

namespace bxr {
namespace jsonutils {

enum class JsonFieldGetterError {
    Ok = 0,
    MissingRequiredField = 1,
    InvalidFieldType = 2,
};

// Category "bxr-jsonutil-error"; message() gives the enumerator's name, or
// "bxr-jsonutil-error:<code>" for any other code.
std::error_code make_error_code(JsonFieldGetterError error);

}  // namespace jsonutils
}  // namespace bxr

namespace std {
template <>
struct is_error_code_enum<bxr::jsonutils::JsonFieldGetterError> : true_type
{
};
}  // namespace std

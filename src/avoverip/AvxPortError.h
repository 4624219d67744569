#pragma once

#include <system_error>

namespace bxr {
namespace blueriver {

// Why an AVX port refused to send a command.
enum class AvxPortError {
    Ok = 0,
    NotConnected = 1,
    RemoteNotConnected = 2,
    RemoteIdNotValid = 3,
};

class AvxPortErrorCategory : public std::error_category
{
public:
    static constexpr const char* kName = "bxr-blueriver-avxport-error";

    const char* name() const noexcept override { return kName; }
    std::string message(int value) const override;

    static const AvxPortErrorCategory& instance();
};

std::error_code make_error_code(AvxPortError error);

}  // namespace blueriver
}  // namespace bxr

namespace std {
template <>
struct is_error_code_enum<bxr::blueriver::AvxPortError> : true_type
{
};
}  // namespace std

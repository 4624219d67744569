/*
 * Reads typed fields from a parsed JSON tree through a chain of calls that carries its first error
 * to the end. fromObject() steps into a nested object and yields a new getter; getInt(), getBool()
 * or getString() ends the chain with a value or the error. All four look the key up through
 * member(). Getters only point into the tree, so it must outlive them.
 */
#include "runtime/JsonFieldGetter.h"

namespace bxr {
namespace jsonutils {

JsonFieldGetter::JsonFieldGetter(rapidjson::Value& object) : error_(), value_(&object) {}

JsonFieldGetter::JsonFieldGetter(std::error_code error, rapidjson::Value* value)
    : error_(error), value_(value)
{}

rapidjson::Value* JsonFieldGetter::member(const std::string& key, std::error_code& error) const
{
    // Tested before value_ is used, so a failed step's error passes unchanged through the later
    // ones and their keys are not looked up.
    if (error_) {
        error = error_;
        return nullptr;
    }
    // Member lookup on anything but an object is undefined in RapidJSON; a
    // peer that sends an array or a number where an object belongs must get
    // an error, not a crash.
    if (!value_->IsObject()) {
        error = JsonFieldGetterError::InvalidFieldType;
        return nullptr;
    }
    // StringRef borrows the key's bytes without copying them, which suffices because name is gone
    // before key is.
    const rapidjson::Value name(rapidjson::StringRef(key.data(), key.size()));
    auto found = value_->FindMember(name);
    if (found == value_->MemberEnd()) {
        error = JsonFieldGetterError::MissingRequiredField;
        return nullptr;
    }
    return &found->value;
}

old::Result<int> JsonFieldGetter::getInt(const std::string& key) &&
{
    std::error_code error;
    const rapidjson::Value* value = member(key, error);
    if (value == nullptr) {
        return error;
    }
    // IsInt holds only for integers that fit an int: 2147483648 and 1.5 both end as
    // InvalidFieldType, not as a cut-off number.
    if (!value->IsInt()) {
        return make_error_code(JsonFieldGetterError::InvalidFieldType);
    }
    return value->GetInt();
}

old::Result<bool> JsonFieldGetter::getBool(const std::string& key) &&
{
    std::error_code error;
    const rapidjson::Value* value = member(key, error);
    if (value == nullptr) {
        return error;
    }
    if (!value->IsBool()) {
        return make_error_code(JsonFieldGetterError::InvalidFieldType);
    }
    return value->GetBool();
}

old::Result<std::string> JsonFieldGetter::getString(const std::string& key) &&
{
    std::error_code error;
    const rapidjson::Value* value = member(key, error);
    if (value == nullptr) {
        return error;
    }
    if (!value->IsString()) {
        return make_error_code(JsonFieldGetterError::InvalidFieldType);
    }
    // The explicit length keeps text after an embedded zero character.
    return std::string(value->GetString(), value->GetStringLength());
}

JsonFieldGetter JsonFieldGetter::fromObject(const std::string& key) &&
{
    std::error_code error;
    rapidjson::Value* value = member(key, error);
    if (value == nullptr) {
        return JsonFieldGetter(error, value_);
    }
    if (!value->IsObject()) {
        return JsonFieldGetter(JsonFieldGetterError::InvalidFieldType, value_);
    }
    return JsonFieldGetter(*value);
}

}  // namespace jsonutils
}  // namespace bxr

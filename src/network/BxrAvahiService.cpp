/*
 * Holds the description of one published service and turns its text fields into the string list
 * handed to avahi. Adding, updating and listing take the same mutex, so a list is built from one
 * consistent set of fields.
 */
#include "network/BxrAvahiService.h"

#include "runtime/LockGuard.h"
#include "runtime/Utf8Text.h"

#include <algorithm>

BxrAvahiService::BxrAvahiService(const char* type, uint16_t port, const char* domain,
                                 const char* host)
    : port_(port),
      type_(type),
      hasDomain_(domain != nullptr),
      domain_(domain != nullptr ? domain : ""),
      hasHost_(host != nullptr),
      host_(host != nullptr ? host : "")
{}

void BxrAvahiService::addTextField(const TextField& field)
{
    LockGuard guard(mutex_);
    // The check and the append share one lock, so two callers adding the same key cannot both pass
    // the check.
    if (std::none_of(fields_.begin(), fields_.end(), TextFieldComaparator(field))) {
        fields_.push_back(field);
    }
}

BxrAvahiService::TextField BxrAvahiService::addTextField(const std::string& key,
                                                         const std::string& value)
{
    TextField field{key, value};
    addTextField(field);
    // This is the field as passed in, even when the key existed already and the stored value
    // stayed as it was.
    return field;
}

void BxrAvahiService::updateTextField(const TextField& field)
{
    LockGuard guard(mutex_);
    auto found = std::find_if(fields_.begin(), fields_.end(), TextFieldComaparator(field));
    if (found != fields_.end()) {
        found->value = field.value;
    }
}

void BxrAvahiService::updateTextField(const std::string& key, const std::string& value)
{
    updateTextField(TextField{key, value});
}

AvahiStringList* BxrAvahiService::getTextDataList() const
{
    LockGuard guard(mutex_);
    AvahiStringList* list = nullptr;
    for (const TextField& field : fields_) {
        if (field.key.empty()) {
            continue;
        }
        // The fields hold outside text (the label a client set); what a
        // browser shows of them is UTF-8.
        const std::string key = bxr::toValidUtf8(field.key);
        const std::string entry =
            field.value.empty() ? key : key + "=" + bxr::toValidUtf8(field.value);
        // The call returns the new head, which must replace the old one. With no usable field the
        // result stays null, which is avahi's empty list.
        list = avahi_string_list_add(list, entry.c_str());
    }
    return list;
}

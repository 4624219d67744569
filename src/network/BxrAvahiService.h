#pragma once

#include "runtime/Mutex.h"

#include <avahi-common/strlst.h>

#include <cstdint>
#include <string>
#include <vector>

// One DNS-SD service description: type, port, domain and host (absent: the
// avahi defaults) and its TXT fields, at most one per key, in the order
// they were added.
class BxrAvahiService
{
public:
    struct TextField
    {
        std::string key;
        std::string value;
    };

    // Tells whether another field has the same key as the one it holds.
    class TextFieldComaparator
    {
    public:
        explicit TextFieldComaparator(const TextField& field) : field_(field) {}
        bool operator()(const TextField& other) const { return other.key == field_.key; }

    private:
        const TextField& field_;
    };

    // The type is not owned and outlives the service; a null domain or host
    // leaves it to avahi.
    BxrAvahiService(const char* type, uint16_t port, const char* domain = nullptr,
                    const char* host = nullptr);
    BxrAvahiService(const BxrAvahiService&) = delete;
    BxrAvahiService& operator=(const BxrAvahiService&) = delete;

    uint16_t getPort() const { return port_; }
    const char* getType() const { return type_; }
    // Null when absent.
    const char* getDomain() const { return hasDomain_ ? domain_.c_str() : nullptr; }
    const char* getHost() const { return hasHost_ ? host_.c_str() : nullptr; }

    // Appends the field unless one with its key exists (then nothing changes).
    void addTextField(const TextField& field);
    TextField addTextField(const std::string& key, const std::string& value);
    // Replaces the value of the field with the same key; nothing without one.
    void updateTextField(const TextField& field);
    void updateTextField(const std::string& key, const std::string& value);

    // A new list with "key=value" per field ("key" alone for an empty value;
    // a field without key is left out). The caller frees it with
    // avahi_string_list_free.
    AvahiStringList* getTextDataList() const;

private:
    uint16_t port_;
    const char* type_;
    bool hasDomain_;
    std::string domain_;
    bool hasHost_;
    std::string host_;
    // Guards the fields: the label changes on the command thread while the
    // poll's thread builds the list.
    mutable Mutex mutex_;
    std::vector<TextField> fields_;
};

/*
 * Keeps one type and index per port and converts the list to and from semicolon-separated text.
 * The property lock guards entries_ and fallbacks_. Indexes are stored from 0 but written from 1.
 */
#include "edid/EdidStatus.h"

#include "edid/FactoryEdidDescriptors.h"
#include "runtime/LockGuard.h"

#include <cstdio>
#include <cstring>
#include <string>

EdidStatus::EdidStatus(unsigned portCount, EdidType::Type type, unsigned index)
    : Property("EdidStatus", LockPlace::edidStatus),
      entries_(portCount, Entry{type, index}),
      default_{type, index}
{
    setReadOnly(true);
    setManual("[*\\{<edid_id> \":\" <emulated_edid_id> \";\"\\}] Represents EDID emulation status");
}

EdidStatus::~EdidStatus() = default;

void EdidStatus::getEdidStatus(unsigned port, EdidType::Type* type, unsigned* index) const
{
    LockGuard guard(getLock());
    // An unknown port leaves the caller's variables as they were, so they should be set
    // beforehand.
    if (port < entries_.size() && type != nullptr && index != nullptr) {
        *type = entries_[port].type;
        *index = entries_[port].index;
    }
}

void EdidStatus::setEdidStatus(EdidType::Type type, unsigned index, unsigned port)
{
    LockGuard guard(getLock());
    if (port < entries_.size()) {
        entries_[port] = Entry{type, index};
    }
}

void EdidStatus::setEdidStatusWithUpdate(EdidType::Type type, unsigned index, unsigned port)
{
    LockGuard guard(getLock());
    // Takes the same lock again, so the lock must allow re-entry by its holder. Holding it here
    // keeps the change and the update request together.
    setEdidStatus(type, index, port);
    requestUpdate();
}

unsigned EdidStatus::getFallbackCount() const
{
    LockGuard guard(getLock());
    return fallbacks_;
}

Bx3ErrorCodes_t EdidStatus::readValueFromString(const char* text, unsigned int length)
{
    if (text == nullptr) {
        return BX3_INVALID_VALUE;
    }
    // A copy that surely ends: ids are read up to their first non-digit.
    const std::string copy(text, strnlen(text, length));
    const char* end = copy.c_str() + copy.size();
    LockGuard guard(getLock());
    // Parsed into a separate list that starts out as defaults, so a port whose item cannot be read
    // keeps the default.
    std::vector<Entry> read(entries_.size(), default_);
    unsigned fallbacks = 0;
    bool repaired = false;
    const char* item = copy.c_str();
    for (Entry& entry : read) {
        const char* next =
            static_cast<const char*>(std::memchr(item, ';', static_cast<size_t>(end - item)));
        const char* itemEnd = next != nullptr ? next : end;
        Entry parsed{EdidType::X, 0};
        const char* idEnd = EdidType::parseId(item, &parsed.type, &parsed.index);
        // An id that ends beyond its own semicolon has read into the next item and is rejected.
        if (idEnd == nullptr || idEnd > itemEnd) {
            ++fallbacks;
        } else if (parsed.type == EdidType::F &&
                   parsed.index + 1U > FactoryEdidDescriptors::maxFactoryEdidIndex) {
            // A factory number above the highest known one is replaced by the default and marked
            // as repaired, but does not count as a fallback.
            entry = default_;
            repaired = true;
        } else {
            entry = parsed;
        }
        // When the text runs out, item stays at the final NUL, and the remaining ports parse an
        // empty string. Items beyond the last port are ignored.
        item = next != nullptr ? next + 1 : end;
    }
    fallbacks_ = fallbacks;
    bool changed = false;
    for (size_t i = 0; i < read.size(); ++i) {
        changed = changed || read[i].type != entries_[i].type || read[i].index != entries_[i].index;
    }
    entries_ = read;
    // A repaired text is stored again as it now reads.
    if (changed || repaired || fallbacks != 0) {
        requestUpdate();
    }
    return BX3_OK;
}

Bx3ErrorCodes_t EdidStatus::writeValueToString(char* buffer, unsigned int size)
{
    if (buffer == nullptr || size == 0) {
        return BX3_INTERNAL_ERROR;
    }
    LockGuard guard(getLock());
    unsigned used = 0;
    buffer[0] = '\0';
    for (size_t i = 0; i < entries_.size(); ++i) {
        const int written =
            std::snprintf(buffer + used, size - used, "%s%c%u", i == 0 ? "" : ";",
                          EdidType::getCharByType(entries_[i].type), entries_[i].index + 1U);
        // A result equal to the remaining space already means the NUL did not fit. The buffer is
        // emptied so that no shortened list is taken for a complete one.
        if (written < 0 || static_cast<unsigned>(written) >= size - used) {
            buffer[0] = '\0';
            return BX3_INTERNAL_ERROR;
        }
        used += static_cast<unsigned>(written);
    }
    return BX3_OK;
}

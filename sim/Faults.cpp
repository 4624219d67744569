/*
 * Holds the injected faults in a map keyed by target and converts fault kinds to and from text. A
 * set entry is used up by take and only looked at by peek; a target without an entry has no fault.
 * One mutex guards the map, while parse and name read a constant table and need no lock.
 */
#include "sim/Faults.h"

namespace sim {

namespace {
struct Name
{
    FaultKind kind;
    const char* text;
};
constexpr Name kNames[] = {{FaultKind::none, "none"},       {FaultKind::nack, "nack"},
                           {FaultKind::timeout, "timeout"}, {FaultKind::missing, "missing"},
                           {FaultKind::error, "error"},     {FaultKind::busy, "busy"},
                           {FaultKind::stuck, "stuck"}};
}  // namespace

void Faults::set(const std::string& target, FaultKind kind, int count)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // A stored count of 0 would act as unlimited, since take counts down only positive values, so
    // it removes the entry instead.
    if (kind == FaultKind::none || count == 0) {
        entries_.erase(target);
        return;
    }
    entries_[target] = Entry{kind, count};
}

void Faults::clear(const std::string& target)
{
    set(target, FaultKind::none);
}

void Faults::clearAll()
{
    std::lock_guard<std::mutex> guard(mutex_);
    entries_.clear();
}

FaultKind Faults::take(const std::string& target)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = entries_.find(target);
    if (it == entries_.end()) {
        return FaultKind::none;
    }
    const FaultKind kind = it->second.kind;
    // With a count of 2, the first take leaves 1, the second erases the entry and the third
    // returns none. Negative counts skip the countdown. The kind is copied beforehand because
    // erasing invalidates the iterator.
    if (it->second.remaining > 0 && --it->second.remaining == 0) {
        entries_.erase(it);
    }
    return kind;
}

FaultKind Faults::peek(const std::string& target) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = entries_.find(target);
    return it == entries_.end() ? FaultKind::none : it->second.kind;
}

bool Faults::parse(const std::string& text, FaultKind* kind)
{
    for (const Name& n : kNames) {
        if (text == n.text) {
            *kind = n.kind;
            return true;
        }
    }
    // Unknown text leaves *kind untouched.
    return false;
}

const char* Faults::name(FaultKind kind)
{
    for (const Name& n : kNames) {
        if (n.kind == kind) {
            return n.text;
        }
    }
    return "none";
}

}  // namespace sim

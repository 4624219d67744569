#pragma once

#include <cstdint>
#include <string>

// The version-control id of a version record: which system and its number
// (a git hash or an SVN revision, both kept in 64 bits).
class VersionControlSystem
{
public:
    enum Type { gitHash = 0, svnRevision = 1, none = 2 };

    VersionControlSystem() = default;
    VersionControlSystem(Type type, uint64_t value) : type_(type), value_(value) {}
    virtual ~VersionControlSystem() = default;
    VersionControlSystem(const VersionControlSystem&) = default;
    VersionControlSystem& operator=(const VersionControlSystem&) = default;

    // "SVN_REVISION" in any case is an SVN revision, every other type a git
    // hash. A value that is not a hexadecimal number of at most 64 bits
    // gives the type none: the record then carries no id.
    static VersionControlSystem createFromString(const std::string& typeText,
                                                 const std::string& valueText);
    // Whether createFromString reads the value text as a number.
    static bool isValueText(const std::string& valueText);

    Type getType() const { return type_; }
    uint64_t getValue() const { return value_; }

private:
    Type type_ = none;
    uint64_t value_ = 0;
};

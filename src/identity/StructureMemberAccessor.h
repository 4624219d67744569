#pragma once

#include <cstddef>
#include <cstdint>

// Reads and writes single members of a structure that lies in some medium
// rather than in memory. Each member is moved whole: its offset inside the
// structure and its size go to the accessor's read and write, which the
// class given as Accessor implements (the curiously recurring form, so no
// virtual call is made).
//
// Structure must be a standard-layout aggregate: the offset of a member is
// taken from a value-initialised instance.
template <class Accessor, class Structure, class Result>
class StructureMemberAccessor
{
public:
    template <class Member>
    Result getMember(Member Structure::*member, Member* value) const
    {
        return static_cast<const Accessor*>(this)->read(offsetOf(member),
                                                        reinterpret_cast<uint8_t*>(value),
                                                        static_cast<uint32_t>(sizeof(Member)));
    }

    template <class Member>
    Result setMember(Member Structure::*member, const Member& value)
    {
        return static_cast<Accessor*>(this)->write(offsetOf(member),
                                                   reinterpret_cast<const uint8_t*>(&value),
                                                   static_cast<uint32_t>(sizeof(Member)));
    }

    template <class Member>
    static uint32_t offsetOf(Member Structure::*member)
    {
        static const Structure probe{};
        const auto* base = reinterpret_cast<const unsigned char*>(&probe);
        const auto* at = reinterpret_cast<const unsigned char*>(&(probe.*member));
        return static_cast<uint32_t>(at - base);
    }
};

#pragma once

#include "Fwp2ProtocolEnums.pb.h"

#include <string>

// A board's operating mode as the callers see it: compared with a mode and
// shown as its display text ("APPLICATION MODE"). It keeps any number it is
// given, listed or not; only the message setters refuse unlisted ones.
class PbModeType
{
public:
    PbModeType(Brennix::Fwp2Protocol::Mode mode) : mode_(mode) {}

    operator const Brennix::Fwp2Protocol::Mode&() const { return mode_; }
    bool operator==(Brennix::Fwp2Protocol::Mode mode) const { return mode_ == mode; }
    bool operator!=(Brennix::Fwp2Protocol::Mode mode) const { return mode_ != mode; }

    // The display text, "UNKNOWN" for an unlisted number; T is const char*
    // or std::string.
    template <class T>
    T toString() const;

private:
    Brennix::Fwp2Protocol::Mode mode_;
};

template <>
const char* PbModeType::toString<const char*>() const;
template <>
std::string PbModeType::toString<std::string>() const;

#pragma once

#include "routing/PortConfig.h"

#include <cstddef>
#include <string>

// The stream description of one audio port: for a source what its board
// reported, for a destination what was last sent to its board. The values
// are opaque texts.
class ZarnAudioPortConfig : public PortConfig
{
public:
    static constexpr std::size_t kFieldCount = 9;

    // One field: its name in a source's notification, its name in the SET
    // of a destination, and how the log lines call it.
    struct Field
    {
        const char* source;
        const char* destination;
        const char* logName;
        const char* initial;
    };
    static constexpr Field kFields[kFieldCount] = {
        {"ChannelStatus", "ChannelStatus", "ChannelStatus", ""},
        {"AudioIf", "AudioIf", "AudioIf", ""},
        {"SignalType", "SignalType", "SignalType", ""},
        {"Layout", "Layout", "Layout", ""},
        {"CardId", "SourceCardId", "CardId", "0"},
        {"PortId", "SourcePortId", "PortId", "0"},
        {"Channels", "SourceChannelMask", "Channels", "0"},
        {"SegNum", "SegNum", "SegNum", ""},
        {"ChannelOffset", "SourceChannelOffset", "SourceChannelOffset", "0"},
    };
    // The fields a destination with no source is cleared to "0" in.
    static constexpr std::size_t kCardId = 4;
    static constexpr std::size_t kPortId = 5;
    static constexpr std::size_t kChannelOffset = 8;

    ZarnAudioPortConfig()
    {
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            values[i] = kFields[i].initial;
        }
    }

    std::string values[kFieldCount];
};

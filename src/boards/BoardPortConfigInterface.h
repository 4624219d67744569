#pragma once

#include "routing/LayerType.h"
#include "routing/PortType.h"

#include <string>

// The board-facing side of a layer's port configurator: what the boards
// tell it of their ports and ask it to send. The layer's configurator
// (VideoLayer::portConfigInterface, ForwardAudioLayer::portConfigInterface)
// implements it beside PortConfigInterface; a layer whose configurator does
// not, or that has none yet, is skipped by the boards.
//
// Called on the link reader thread (property changes) and the board
// manager thread (a board's initialisation).
class BoardPortConfigInterface
{
public:
    // The input-port properties each layer's source configuration holds;
    // a name matches only as a whole.
    static constexpr const char* kVideoConfigProperties[] = {
        "TmdsClockRate", "Scrambling", "ActiveHdcpVersion", "Hdcp2StreamType"};
    static constexpr const char* kAudioConfigProperties[] = {
        "ChannelStatus", "AudioIf",  "SignalType", "Layout",       "CardId",
        "PortId",        "Channels", "SegNum",     "ChannelOffset"};

    virtual ~BoardPortConfigInterface() = default;

    // A source port's board reported a new value of a configuration property.
    virtual void updateSourcePortConfig(PortType type, unsigned short port,
                                        const std::string& property, const std::string& value) = 0;
    // A destination's stored configuration goes to its board.
    virtual void updateDestinationPortConfig(PortType type, unsigned short port) = 0;
    // The same while the destination's board initialises.
    virtual void updateDestinationPortConfigDuringBoardInit(PortType type, unsigned short port)
    {
        updateDestinationPortConfig(type, port);
    }
    // A video output's board reported a change of one of its properties.
    virtual void handlePropertyChangeOnOutputPort(unsigned short, const std::string&,
                                                  const std::string&)
    {}

    // The layer's configurator when it takes board changes; null otherwise.
    static BoardPortConfigInterface* ofLayer(LayerType_t layer);
    static bool isConfigProperty(LayerType_t layer, const std::string& property);
};

#pragma once

#include "routing/LayerType.h"
#include "routing/PortConfigInterface.h"
#include "routing/PortType.h"

#include <cstdint>
#include <memory>
#include <vector>

class PhysicalCrosspoint;
class PhysicalPort;

// One pending hardware change of a transaction, by PhyIO value.
struct change_entry_t
{
    uint16_t source;
    uint16_t destination;
    // false: disconnect.
    bool connect;
};

// One kind of signal that the frame switches. It says what its ports may do
// (which side is source or destination, how many sources a destination
// takes, whether mute exists), and within one transaction of its physical
// crosspoint it collects the hardware changes that the crosspoint decides
// and pushes them at the end.
//
// Owned by its physical crosspoint, which drives every transaction under its
// recursive mutex.
class Layer
{
public:
    // Indexed by a destination's PhyIO value; a destination at or above it
    // is found by searching the change list instead.
    static constexpr unsigned kDirtyMapSize = 512;

    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Records one hardware change; only inside a transaction.
    virtual void addSwitchChange(PhysicalPort* source, PhysicalPort* destination, bool connect) = 0;
    // Pushes the recorded changes to the boards and the hardware; the
    // destinations whose change the hardware refused are kept until the
    // transaction ends (getRefusedDestinations).
    virtual void performChanges() = 0;
    virtual void startTransaction();
    // None for a layer without a configurator.
    virtual PortConfigInterface* getPortConfigInterface() const { return nullptr; }
    // Drops what was recorded; ends every transaction, pushed or not.
    void endTransaction();
    const std::vector<change_entry_t>& getChangeList() const { return changes_; }
    // The PhyIO values of the destinations the last push left refused; what
    // they carry is not known.
    const std::vector<uint16_t>& getRefusedDestinations() const { return refused_; }

    // The type of the existing layer whose name is exactly `name`;
    // LAYER_NONE when there is none.
    static LayerType_t getLayerID(const char* name);

    // A configurator reports that a source's settings changed: every
    // destination it feeds is told again. Nothing is switched.
    void sourcePortConfigChanged(PortType type, unsigned short port);

    // Set by the physical crosspoint that takes the layer over.
    void setPhysicalCrosspoint(PhysicalCrosspoint* crosspoint) { crosspoint_ = crosspoint; }
    PhysicalCrosspoint* getPhysicalCrosspoint() const { return crosspoint_; }

    const char* getName() const { return getLayerTypeName(type_); }
    const char* getNameP() const { return getLayerTypeNameP(type_); }
    LayerType_t getLayerType() const { return type_; }
    bool isBidirectional() const { return attributes_.bidirectional; }
    bool isMuteAvailable() const { return attributes_.muteAvailable; }
    uint8_t getSubPortCount() const { return attributes_.subPortCount; }
    uint8_t getVCPPortCount() const { return attributes_.vcpCount; }
    bool isVCPSupported() const { return attributes_.vcpCount != 0; }
    uint16_t getMaxNumberOfSources() const { return attributes_.maxSources; }
    uint16_t getMaxNumberOfDestinations() const { return attributes_.maxDestinations; }
    bool isInputAvailableAsSource() const { return attributes_.inputAsSource; }
    bool isOutputAvailableAsSource() const { return attributes_.outputAsSource; }
    bool isInputAvailableAsDestination() const { return attributes_.inputAsDestination; }
    bool isOutputAvailableAsDestination() const { return attributes_.outputAsDestination; }
    bool isAllRoutingPossible() const;
    bool isLogicalLevelBidirectional() const;

protected:
    struct Attributes
    {
        bool bidirectional;
        bool muteAvailable;
        uint8_t subPortCount;
        // How many destinations one source may feed.
        uint16_t maxDestinations;
        // How many sources one destination may take.
        uint16_t maxSources;
        bool outputAsSource;
        bool inputAsSource;
        bool outputAsDestination;
        bool inputAsDestination;
        uint8_t vcpCount;
    };

    Layer(LayerType_t type, const Attributes& attributes);

    // The entry of a destination, or none.
    change_entry_t* findChange(uint16_t destination);
    // True when the destination already has an entry in this transaction.
    bool isTouched(uint16_t destination) const;
    void markTouched(uint16_t destination);

    std::vector<change_entry_t> changes_;
    std::vector<uint16_t> refused_;

private:
    LayerType_t type_;
    Attributes attributes_;
    // Present only while a transaction is open.
    std::unique_ptr<uint8_t[]> dirty_;
    PhysicalCrosspoint* crosspoint_ = nullptr;
};

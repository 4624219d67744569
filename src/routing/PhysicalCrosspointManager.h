#pragma once

#include "routing/LayerType.h"

#include <cstdint>
#include <memory>

class CpuRedundancyHandlerInterface;
class HDCPManagerInterface;
class Layer;
class Log;
class PhysicalCrosspoint;

// Holds, per layer type, the layer's physical crosspoint (owned) and the port
// counts it is built with, and the services the layers need. Only VIDEO and
// AUDIO ever get a crosspoint.
//
// The slots are written during start-up on the main thread and only read
// afterwards, without a lock.
class PhysicalCrosspointManager
{
public:
    // Created on first use, with every slot empty.
    static PhysicalCrosspointManager* getInstance();
    // Deletes the manager and its crosspoints; for tests that start afresh.
    static void destroyInstance();

    virtual ~PhysicalCrosspointManager();
    PhysicalCrosspointManager(const PhysicalCrosspointManager&) = delete;
    PhysicalCrosspointManager& operator=(const PhysicalCrosspointManager&) = delete;

    virtual void setPortNumbers(LayerType_t type, unsigned short inputs, unsigned short outputs);
    // Neither is owned.
    virtual void setHDCPManager(HDCPManagerInterface* manager) { hdcpManager_ = manager; }
    virtual void setCPURedundancyInterface(CpuRedundancyHandlerInterface* handler)
    {
        redundancy_ = handler;
    }
    // VIDEO gets a VideoLayer, AUDIO a ForwardAudioLayer, each in a physical
    // crosspoint of the stored counts. A type that already has a crosspoint
    // keeps it (the rooms refer to its ports); the other types get nothing.
    virtual void initLayer(LayerType_t type);
    virtual void deinitLayer(LayerType_t type);

    // Not owned. Until one is set the main log stands in, so that the
    // routing engine always has a log to write to.
    void setSystemLogger(Log* log) { log_ = log; }
    Log* getSystemLogger() const;

    // False when VIDEO or AUDIO has neither inputs nor outputs.
    bool validatePortNumbers() const;
    unsigned short getInputPortCount(LayerType_t type) const;
    unsigned short getOutputPortCount(LayerType_t type) const;

    PhysicalCrosspoint* getPhysicalCrosspoint(LayerType_t type) const;
    PhysicalCrosspoint* getPhysicalCrosspoint(const Layer* layer) const;
    Layer* getLayer(LayerType_t type) const;

private:
    PhysicalCrosspointManager();

    std::unique_ptr<PhysicalCrosspoint> crosspoints_[kLayerTypeCount];
    unsigned short inputs_[kLayerTypeCount] = {};
    unsigned short outputs_[kLayerTypeCount] = {};
    HDCPManagerInterface* hdcpManager_ = nullptr;
    CpuRedundancyHandlerInterface* redundancy_ = nullptr;
    Log* log_ = nullptr;
};

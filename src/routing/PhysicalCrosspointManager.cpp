/*
 * Keeps one process-wide manager that builds, hands out and tears down a physical crosspoint per
 * layer type. initLayer passes the stored port counts to the new crosspoint, so setPortNumbers has
 * to come before it. The lookups by type give null while a layer is not initialised. The manager
 * keeps ownership; callers get plain pointers.
 */
#include "routing/PhysicalCrosspointManager.h"

#include "routing/ForwardAudioLayer.h"
#include "routing/PhysicalCrosspoint.h"
#include "routing/VideoLayer.h"
#include "runtime/CpuLog.h"

#include <mutex>

namespace {

std::mutex instanceLock;
PhysicalCrosspointManager* theManager = nullptr;

}  // namespace

PhysicalCrosspointManager* PhysicalCrosspointManager::getInstance()
{
    // The pointer returned is used after the lock is released and stays valid only until
    // destroyInstance.
    std::lock_guard<std::mutex> guard(instanceLock);
    if (theManager == nullptr) {
        theManager = new PhysicalCrosspointManager();
    }
    return theManager;
}

void PhysicalCrosspointManager::destroyInstance()
{
    std::lock_guard<std::mutex> guard(instanceLock);
    delete theManager;
    theManager = nullptr;
}

PhysicalCrosspointManager::PhysicalCrosspointManager() = default;

PhysicalCrosspointManager::~PhysicalCrosspointManager() = default;

void PhysicalCrosspointManager::setPortNumbers(LayerType_t type, unsigned short inputs,
                                               unsigned short outputs)
{
    if (type < kLayerTypeCount) {
        inputs_[type] = inputs;
        outputs_[type] = outputs;
    }
}

void PhysicalCrosspointManager::initLayer(LayerType_t type)
{
    // A repeated call keeps the existing crosspoint with its connections; new port counts take
    // effect only after deinitLayer.
    if (type >= kLayerTypeCount || crosspoints_[type] != nullptr) {
        return;
    }
    std::unique_ptr<Layer> layer;
    if (type == LAYER_VIDEO) {
        layer.reset(new VideoLayer(redundancy_, hdcpManager_));
    } else if (type == LAYER_AUDIO) {
        layer.reset(new ForwardAudioLayer(redundancy_));
    } else {
        return;
    }
    crosspoints_[type].reset(
        new PhysicalCrosspoint(std::move(layer), inputs_[type], outputs_[type]));
}

void PhysicalCrosspointManager::deinitLayer(LayerType_t type)
{
    if (type < kLayerTypeCount && crosspoints_[type] != nullptr &&
        crosspoints_[type]->getLayer() != nullptr) {
        // Destroys the layer too, since the crosspoint owns it. The port counts stay, so initLayer
        // can build the same size again.
        crosspoints_[type].reset();
    }
}

Log* PhysicalCrosspointManager::getSystemLogger() const
{
    return log_ != nullptr ? log_ : CpuLog::getLog();
}

bool PhysicalCrosspointManager::validatePortNumbers() const
{
    for (LayerType_t type : {LAYER_VIDEO, LAYER_AUDIO}) {
        // Only a layer with neither side fails: 0 inputs with 16 outputs passes, 0 with 0 does
        // not.
        if (inputs_[type] == 0 && outputs_[type] == 0) {
            return false;
        }
    }
    return true;
}

unsigned short PhysicalCrosspointManager::getInputPortCount(LayerType_t type) const
{
    return type < kLayerTypeCount ? inputs_[type] : 0;
}

unsigned short PhysicalCrosspointManager::getOutputPortCount(LayerType_t type) const
{
    return type < kLayerTypeCount ? outputs_[type] : 0;
}

PhysicalCrosspoint* PhysicalCrosspointManager::getPhysicalCrosspoint(LayerType_t type) const
{
    return type < kLayerTypeCount ? crosspoints_[type].get() : nullptr;
}

PhysicalCrosspoint* PhysicalCrosspointManager::getPhysicalCrosspoint(const Layer* layer) const
{
    // Matches by type, not by identity: the result may own a different layer object of that type.
    return layer != nullptr ? getPhysicalCrosspoint(layer->getLayerType()) : nullptr;
}

Layer* PhysicalCrosspointManager::getLayer(LayerType_t type) const
{
    const PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint(type);
    return crosspoint != nullptr ? crosspoint->getLayer() : nullptr;
}

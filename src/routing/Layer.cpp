/*
 * Keeps the bookkeeping of a transaction for the concrete layers: the change list, the refused
 * destinations and a byte map that tells quickly whether a destination already has an entry.
 * startTransaction() creates the map and endTransaction() drops it together with both lists.
 * Separately, the code finds layer types by name and passes changed source settings on to the
 * destinations fed by that source.
 */
#include "routing/Layer.h"

#include "routing/PhysicalCrosspoint.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/PhysicalPort.h"
#include "runtime/LockGuard.h"

#include <algorithm>
#include <cstring>

Layer::Layer(LayerType_t type, const Attributes& attributes) : type_(type), attributes_(attributes)
{}

Layer::~Layer() = default;

void Layer::startTransaction()
{
    // The trailing parentheses zero the map; without them leftover bytes would make untouched
    // destinations look recorded. The change list is not cleared here, as endTransaction() leaves
    // it empty.
    dirty_.reset(new uint8_t[kDirtyMapSize]());
    refused_.clear();
}

void Layer::endTransaction()
{
    changes_.clear();
    refused_.clear();
    dirty_.reset();
}

// The pointer leads into the vector, so it is valid only until the list next grows or is cleared.
change_entry_t* Layer::findChange(uint16_t destination)
{
    auto found = std::find_if(changes_.begin(), changes_.end(), [destination](const auto& e) {
        return e.destination == destination;
    });
    return found != changes_.end() ? &*found : nullptr;
}

bool Layer::isTouched(uint16_t destination) const
{
    // Destination 300 is looked up in the map, while 600 lies beyond its 512 entries and is
    // searched for in the list. The search also answers when no transaction is open.
    if (dirty_ && destination < kDirtyMapSize) {
        return dirty_[destination] != 0;
    }
    return std::any_of(changes_.begin(), changes_.end(),
                       [destination](const auto& e) { return e.destination == destination; });
}

void Layer::markTouched(uint16_t destination)
{
    // A destination outside the map needs no mark, because isTouched() finds its entry in the
    // change list. The entry must therefore be added as well.
    if (dirty_ && destination < kDirtyMapSize) {
        dirty_[destination] = 1;
    }
}

bool Layer::isAllRoutingPossible() const
{
    return attributes_.inputAsSource && attributes_.outputAsSource &&
           attributes_.inputAsDestination && attributes_.outputAsDestination;
}

bool Layer::isLogicalLevelBidirectional() const
{
    return attributes_.bidirectional && isAllRoutingPossible();
}

LayerType_t Layer::getLayerID(const char* name)
{
    if (name == nullptr) {
        return LAYER_NONE;
    }
    for (unsigned t = 0; t < kLayerTypeCount; ++t) {
        const Layer* layer =
            PhysicalCrosspointManager::getInstance()->getLayer(static_cast<LayerType_t>(t));
        // Types without an existing layer are skipped. The comparison is case-sensitive, and the
        // lowest matching type wins.
        if (layer != nullptr && std::strcmp(layer->getName(), name) == 0) {
            return static_cast<LayerType_t>(t);
        }
    }
    return LAYER_NONE;
}

void Layer::sourcePortConfigChanged(PortType type, unsigned short port)
{
    PortConfigInterface* configurator = getPortConfigInterface();
    if (configurator == nullptr || crosspoint_ == nullptr) {
        return;
    }
    // Board threads call this while the protocol thread may switch: the
    // destinations are copied under the crosspoint's mutex, and the boards
    // are told without it.
    std::vector<PhysicalPort*> destinations;
    {
        LockGuard guard(crosspoint_->getMutex());
        // The port is looked up with sub port 0, so the destinations are those of the main port.
        // An unknown port ends the call without telling anyone.
        PhysicalPort* source = crosspoint_->getPhysicalPort(type, port, 0);
        if (source == nullptr) {
            return;
        }
        destinations = crosspoint_->getDestinationsConnectedToPort(source);
    }
    for (PhysicalPort* destination : destinations) {
        // The source's configuration is fetched again for each destination rather than once before
        // the loop.
        configurator->setPortConfig(destination->getPortType(), destination->getMainPort(),
                                    configurator->getPortConfig(type, port));
    }
}

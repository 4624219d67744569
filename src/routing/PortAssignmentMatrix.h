#pragma once

#include "routing/AdjacencyList.h"
#include "routing/PortType.h"

#include <cstddef>
#include <cstring>
#include <vector>

// The connections of one kind of destination port: every destination of
// that type is a target, and its items are the sources connected to it, in
// connection order. Ports are referenced, not owned.
template <typename T>
class PortAssignmentMatrix : public AdjacencyList<T, T>
{
public:
    PortAssignmentMatrix(PortType type, std::size_t capacity)
        : AdjacencyList<T, T>(capacity), portType_(type)
    {}
    ~PortAssignmentMatrix() override = default;

    PortType getPortType() const { return portType_; }

    bool addPort(T* port) { return this->addTarget(port); }
    std::size_t getPortCount() const { return this->targets_.size(); }
    // Counted from 0 in insertion order; none beyond the count.
    T* getPortByIndex(std::size_t index) const
    {
        return index < this->targets_.size() ? this->targets_[index].first : nullptr;
    }

    // Counted from 0; false beyond the count.
    bool removePortByIndex(std::size_t index)
    {
        T* port = getPortByIndex(index);
        return port != nullptr && this->removeTarget(port);
    }
    // The first destination whose identifier is exactly `id`; none otherwise.
    T* getPortByPortID(const char* id) const
    {
        for (const auto& entry : this->targets_) {
            if (std::strcmp(entry.first->getPortId(), id) == 0) {
                return entry.first;
            }
        }
        return nullptr;
    }
    // The (destination, sources) entries in insertion order.
    typename std::vector<typename AdjacencyList<T, T>::Entry>::const_iterator begin() const
    {
        return this->targets_.begin();
    }
    typename std::vector<typename AdjacencyList<T, T>::Entry>::const_iterator end() const
    {
        return this->targets_.end();
    }

    bool connectSourceToDestination(T* source, T* destination)
    {
        return this->addItem(destination, source);
    }
    bool disconnectSourceFromDestination(T* source, T* destination)
    {
        return this->removeItem(destination, source);
    }

    // Empty when the port is no destination of this matrix.
    std::vector<T*> getSourcesConnectedToPort(const T* destination) const
    {
        const auto* entry = this->findTarget(destination);
        return entry != nullptr ? entry->second : std::vector<T*>();
    }
    std::size_t getNumberOfSourcesConnectedToPort(const T* destination) const
    {
        const auto* entry = this->findTarget(destination);
        return entry != nullptr ? entry->second.size() : 0;
    }

    std::vector<T*> getDestinationsConnectedToPort(const T* source) const
    {
        auto found = this->targetsOfItem_.find(source);
        return found != this->targetsOfItem_.end() ? found->second : std::vector<T*>();
    }
    uint16_t getNumberOfSourcePresenceInConnections(const T* source) const
    {
        return this->getNumberOfItem(source);
    }

    bool isSourceConnectedToPort(const T* source, const T* destination) const
    {
        const auto* entry = this->findTarget(destination);
        return entry != nullptr && AdjacencyList<T, T>::contains(entry->second, source);
    }

    unsigned getNumberOfConnections() const
    {
        unsigned total = 0;
        for (const auto& count : this->itemCounts_) {
            total += count.second;
        }
        return total;
    }

private:
    PortType portType_;
};

/*
 * Turns what boards report about their audio sources, and what is switched to a destination, into
 * SETs for the destination's board. A reported value goes into the source's record in inputs_,
 * then the AUDIO layer is told. For a destination, applyToDestination compares the source's record
 * with the one in outputs_, updates the latter and gathers the SETs under recordsMutex_, and sends
 * them once the lock is released. updateDestinationPortConfig takes the same path with the
 * comparison switched off, so the board gets the full set.
 */
#include "boards/ZarnAudioPortConfigurator.h"

#include "routing/Layer.h"
#include "routing/PhysicalCrosspoint.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/PhysicalPort.h"
#include "runtime/CpuLog.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"

#include <vector>

namespace {

constexpr const char* kAudioTag = "AudioPortConfig";
constexpr const char* kDestinationPath = "/MEDIA/AUDIO/D";

// "Audio PC: set <field> to <value> for <path>"
void logSet(const char* field, const char* value, const std::string& path)
{
    CpuLog::getLog()->log(Log::Debug, kAudioTag, 0, "Audio PC: set %s to %s for %s", field, value,
                          path.c_str());
}

}  // namespace

ZarnAudioPortConfigurator::ZarnAudioPortConfigurator(PhysicalCrosspoint* crosspoint)
    : crosspoint_(crosspoint)
{
    // Without a crosspoint both maps stay empty, so later lookups find no record and nothing is
    // sent.
    if (crosspoint_ == nullptr) {
        return;
    }
    for (unsigned short port = 1; port <= crosspoint_->getNumberOfInputPorts(); ++port) {
        inputs_[port] = std::make_unique<ZarnAudioPortConfig>();
    }
    for (unsigned short port = 1; port <= crosspoint_->getNumberOfOutputPorts(); ++port) {
        outputs_[port] = std::make_unique<ZarnAudioPortConfig>();
    }
}

ZarnAudioPortConfigurator::~ZarnAudioPortConfigurator() = default;

PortConfig* ZarnAudioPortConfigurator::getPortConfig(PortType, unsigned short port)
{
    // The pointer outlives the lock because records are made in the constructor and not erased.
    // Its values can still change, so they are to be read under recordsMutex_.
    LockGuard guard(recordsMutex_);
    const auto found = inputs_.find(port);
    return found == inputs_.end() ? nullptr : found->second.get();
}

void ZarnAudioPortConfigurator::setPortConfig(PortType, unsigned short port,
                                              PortConfig* sourceConfig)
{
    applyToDestination(port, sourceConfig, false);
}

void ZarnAudioPortConfigurator::applyToDestination(unsigned short port, PortConfig* sourceConfig,
                                                   bool force)
{
    const Destination destination = findDestination(LAYER_AUDIO, port, kDestinationPath);
    // Leaving before the record is touched keeps it from claiming values the board was not sent.
    if (destination.board == nullptr) {
        return;
    }
    // A null config and one of another type both come out as null here and clear the destination.
    const auto* source = dynamic_cast<const ZarnAudioPortConfig*>(sourceConfig);
    std::vector<Setting> settings;
    {
        LockGuard guard(recordsMutex_);
        const auto found = outputs_.find(port);
        if (found == outputs_.end()) {
            return;
        }
        ZarnAudioPortConfig* record = found->second.get();
        if (source == nullptr) {
            switchNothingToDestinationPort(record, destination.path, port, &settings);
        } else {
            CpuLog::getLog()->log(Log::Debug, kAudioTag, 0,
                                  "Audio PC: set port configuration for port %d", port);
            for (std::size_t i = 0; i < ZarnAudioPortConfig::kFieldCount; ++i) {
                // Example: the record holds CardId "0" and PortId "2", the source "3" and "2".
                // Unforced, SourceCardId is set to 3 and SourcePortId is skipped; forced, both are
                // sent.
                if (!force && source->values[i] == record->values[i]) {
                    continue;
                }
                record->values[i] = source->values[i];
                logSet(ZarnAudioPortConfig::kFields[i].logName, record->values[i].c_str(),
                       destination.path);
                settings.emplace_back(ZarnAudioPortConfig::kFields[i].destination,
                                      record->values[i]);
            }
            logSet("Enable", "true", destination.path);
            // No record is kept of Enable, so it is sent on each connect, after the fields, even
            // when no field differed.
            settings.emplace_back("Enable", "true");
        }
    }
    sendAll(destination.board, destination.path, settings);
}

// Disables first, then clears three fields. The other six keep their recorded values, so a later
// connect skips those that still match its source.
void ZarnAudioPortConfigurator::switchNothingToDestinationPort(ZarnAudioPortConfig* destination,
                                                               const std::string& path,
                                                               unsigned short port,
                                                               std::vector<Setting>* settings)
{
    CpuLog::getLog()->log(Log::Debug, kAudioTag, 0,
                          "Audio PC: clear port configuration for port %d", port);
    logSet("Enable", "false", path);
    settings->emplace_back("Enable", "false");
    for (std::size_t field : {ZarnAudioPortConfig::kCardId, ZarnAudioPortConfig::kPortId,
                              ZarnAudioPortConfig::kChannelOffset}) {
        const char* name = ZarnAudioPortConfig::kFields[field].destination;
        logSet(name, "0", path);
        destination->values[field] = "0";
        settings->emplace_back(name, "0");
    }
}

void ZarnAudioPortConfigurator::updateSourcePortConfig(PortType, unsigned short port,
                                                       const std::string& property,
                                                       const std::string& value)
{
    Log* log = CpuLog::getLog();
    {
        LockGuard guard(recordsMutex_);
        std::size_t field = 0;
        // Matches the name used for a source: "CardId" gives field 4, while the destination's
        // "SourceCardId" matches none and leaves field at kFieldCount.
        while (field < ZarnAudioPortConfig::kFieldCount &&
               property != ZarnAudioPortConfig::kFields[field].source) {
            ++field;
        }
        if (field == ZarnAudioPortConfig::kFieldCount) {
            log->log(Log::Debug, kAudioTag, 0, "Audio PC: unsupported property %s for port %d",
                     property.c_str(), port);
            return;
        }
        // The number comes from a board's path: one without a record
        // changes nothing.
        const auto found = inputs_.find(port);
        if (found == inputs_.end()) {
            log->log(Log::Error, kAudioTag, 0, "Audio PC: no source port %d for %s", port,
                     property.c_str());
            return;
        }
        found->second->values[field] = value;
        log->log(Log::Debug, kAudioTag, 0, "Audio PC: %s changed to %s for port %d",
                 ZarnAudioPortConfig::kFields[field].source, value.c_str(), port);
    }
    // recordsMutex_ is released by now, so the layer is free to take the crosspoint's lock, which
    // may not be taken under it.
    if (Layer* layer = PhysicalCrosspointManager::getInstance()->getLayer(LAYER_AUDIO)) {
        layer->sourcePortConfigChanged(PORT_INPUT, port);
    }
}

void ZarnAudioPortConfigurator::updateDestinationPortConfig(PortType, unsigned short port)
{
    CpuLog::getLog()->log(Log::Debug, kAudioTag, 0,
                          "Audio PC: updating destination port config for port %d", port);
    if (crosspoint_ == nullptr) {
        return;
    }
    std::vector<unsigned short> sources;
    {
        // Only port numbers leave this block, so no port pointer is used after the crosspoint's
        // lock is gone and no SET is written under it.
        LockGuard guard(crosspoint_->getMutex());
        const PhysicalPort* output = crosspoint_->getPhysicalPort(PORT_OUTPUT, port, 0);
        if (output == nullptr) {
            return;
        }
        for (const PhysicalPort* source : crosspoint_->getSourcesConnectedToPort(output)) {
            sources.push_back(source->getMainPort());
        }
    }
    // Forced for this call alone, so a switch meanwhile sends only what
    // changed.
    if (sources.empty()) {
        applyToDestination(port, nullptr, true);
    }
    // With several sources each is sent in full, and the record ends up holding the last one. A
    // source without a record gives null and clears the destination.
    for (unsigned short source : sources) {
        applyToDestination(port, getPortConfig(PORT_INPUT, source), true);
    }
}

/*
 * Keeps one record of link settings per video input and output and turns differences between them
 * into commands for output boards. A property reported by an input board updates that input's
 * record, then the video layer is told and comes back through setPortConfig, which compares source
 * with output and sends what differs. A value reported by an output board takes the opposite path:
 * it is compared with the stored one and overwritten on the board when they disagree.
 * recordsMutex_ guards both maps and is released before commands go out, before the layer is
 * called and before the crosspoint's lock is taken.
 */
#include "boards/ZarnVideoPortConfigurator.h"

#include "boards/Board.h"
#include "boards/BoardHelper.h"
#include "boards/BoardManager.h"
#include "routing/Layer.h"
#include "routing/PhysicalCrosspoint.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/PhysicalPort.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"

#include <cerrno>
#include <cstdlib>

namespace {

constexpr const char* kVideoTag = "PortConfig";
constexpr const char* kOutputPath = "/MEDIA/VIDEO/O";

// The words serve as command values as well as log text.
const char* text(bool flag)
{
    return flag ? "true" : "false";
}

// A whole decimal number; false for anything else.
bool parseNumber(const std::string& value, long* number)
{
    // strtol would stop at the terminator of an empty text and return 0, which the final check
    // would accept as a number.
    if (value.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    *number = std::strtol(value.c_str(), &end, 10);
    // Trailing characters fail here, so "2x" is refused. A sign is accepted, so "-1" parses and
    // callers must check the range themselves.
    return errno == 0 && end != nullptr && *end == '\0';
}

}  // namespace

// Without a crosspoint both maps stay empty, and every record lookup then gives null.
ZarnVideoPortConfigurator::ZarnVideoPortConfigurator(PhysicalCrosspoint* crosspoint,
                                                     bool elevationOff)
    : crosspoint_(crosspoint), elevationOff_(elevationOff)
{
    // Ports count from 1. The elevation starts at none instead of the type's unset default, so a
    // fresh input and a fresh output compare equal and an unforced push between them sends
    // nothing.
    auto fill = [](std::map<unsigned short, std::unique_ptr<ZarnVideoPortConfig>>& records,
                   unsigned short count) {
        for (unsigned short port = 1; port <= count; ++port) {
            auto record = std::make_unique<ZarnVideoPortConfig>();
            record->requiredElevation = ZarnVideoPortConfig::kElevationNone;
            records[port] = std::move(record);
        }
    };
    if (crosspoint_ != nullptr) {
        fill(inputs_, crosspoint_->getNumberOfInputPorts());
        fill(outputs_, crosspoint_->getNumberOfOutputPorts());
    }
}

ZarnVideoPortConfigurator::~ZarnVideoPortConfigurator() = default;

ZarnVideoPortConfig* ZarnVideoPortConfigurator::inputRecord(unsigned short port)
{
    // A lookup with find leaves the map as it is; operator[] would insert an empty pointer for an
    // unknown port.
    const auto found = inputs_.find(port);
    return found == inputs_.end() ? nullptr : found->second.get();
}

ZarnVideoPortConfig* ZarnVideoPortConfigurator::outputRecord(unsigned short port)
{
    const auto found = outputs_.find(port);
    return found == outputs_.end() ? nullptr : found->second.get();
}

PortConfig* ZarnVideoPortConfigurator::getPortConfig(PortType, unsigned short port)
{
    // Records are made once and live as long as the configurator: the
    // pointer stays good after the lock.
    LockGuard guard(recordsMutex_);
    return inputRecord(port);
}

void ZarnVideoPortConfigurator::setPortConfig(PortType type, unsigned short port,
                                              PortConfig* sourceConfig)
{
    if (type != PORT_OUTPUT) {
        return;
    }
    applyToOutput(port, sourceConfig, false);
}

void ZarnVideoPortConfigurator::applyToOutput(unsigned short port, PortConfig* sourceConfig,
                                              bool force)
{
    Log* log = getPortConfigLog();
    log->log(Log::Debug, kVideoTag, 0, "Setting portconfig for [O%d]", port);
    // Looked up before the record is touched: with no board to send to, the record keeps its old
    // values and the difference is still there for the next push.
    const Destination destination = findDestination(LAYER_VIDEO, port, kOutputPath);
    if (destination.board == nullptr) {
        return;
    }
    // The cast gives null for a null source as well as for a configuration of another type, so
    // both end here.
    const auto* source = dynamic_cast<const ZarnVideoPortConfig*>(sourceConfig);
    if (source == nullptr) {
        log->log(Log::Debug, kVideoTag, 0, "No source connected to [O%d]", port);
        return;
    }
    std::vector<Setting> settings;
    {
        // The lock covers the source too, since it can be a live input record that
        // updateSourcePortConfig writes under the same mutex.
        LockGuard guard(recordsMutex_);
        ZarnVideoPortConfig* output = outputRecord(port);
        if (output == nullptr) {
            return;
        }
        // The two flags travel as a pair. With the output at false/false and a source at
        // scrambling true, TMDS false, both SetScramble "true" and SetTmdsClockRate "false" are
        // sent.
        if (force || source->scrambling != output->scrambling ||
            source->tmdsClockRate != output->tmdsClockRate) {
            // Stored before the commands leave, so a board reporting the new value back matches
            // the record in forceBack and is not corrected.
            output->scrambling = source->scrambling;
            output->tmdsClockRate = source->tmdsClockRate;
            settings.emplace_back("SetScramble", text(source->scrambling));
            settings.emplace_back("SetTmdsClockRate", text(source->tmdsClockRate));
        }
        if (force || source->requiredElevation != output->requiredElevation) {
            output->requiredElevation = source->requiredElevation;
            log->log(Log::Debug, kVideoTag, 0, "Update 'hdcpRequiredElevation' on [O%d] to %d",
                     port, static_cast<int>(source->requiredElevation));
            settings.emplace_back("HdcpRequiredElevation",
                                  std::to_string(static_cast<int>(source->requiredElevation)));
        }
    }
    sendAll(destination.board, destination.path, settings);
}

ZarnVideoPortConfigurator::HdcpRequiredElevation
ZarnVideoPortConfigurator::calculateHdcpRequiredElevationForOutput(ActiveHdcpVersion version,
                                                                   HdcpStreamType streamType) const
{
    // None needs no protection downstream, HDCP 1 gives 1, and HDCP 2 gives 1 with stream type 0
    // but 2 with type 1. Whatever has not been reported falls to the strictest level: HDCP 2 with
    // an unreported stream type gives 2, as does an unreported version.
    if (elevationOff_ || version == ZarnVideoPortConfig::kHdcpNone) {
        return ZarnVideoPortConfig::kElevationNone;
    }
    if (version == ZarnVideoPortConfig::kHdcp1 ||
        (version == ZarnVideoPortConfig::kHdcp2 &&
         streamType == ZarnVideoPortConfig::kStreamType0)) {
        return ZarnVideoPortConfig::kElevationHdcp1;
    }
    return ZarnVideoPortConfig::kElevationHdcp2;
}

// Stores the result in the input's record and sends nothing; outputs receive it when the layer
// pushes the source's configuration. The comparison with the old value decides only whether a
// change is logged.
void ZarnVideoPortConfigurator::setNewHdcpRequiredElevationForOutput(ZarnVideoPortConfig* input)
{
    const HdcpRequiredElevation computed =
        calculateHdcpRequiredElevationForOutput(input->activeHdcpVersion, input->hdcpStreamType);
    Log* log = getPortConfigLog();
    log->log(Log::Debug, kVideoTag, 0, "Calculated HdcpRequiredElevation is [%d]",
             static_cast<int>(computed));
    if (computed != input->requiredElevation) {
        log->log(Log::Debug, kVideoTag, 0, "HDCP config changed!");
    }
    input->requiredElevation = computed;
}

void ZarnVideoPortConfigurator::updateSourcePortConfig(PortType type, unsigned short port,
                                                       const std::string& property,
                                                       const std::string& value)
{
    if (type != PORT_INPUT) {
        return;
    }
    Log* log = getPortConfigLog();
    log->log(Log::Debug, kVideoTag, 0, "Update portconfig for [I%d]", port);
    {
        LockGuard guard(recordsMutex_);
        // The number comes from a board's path: one without a record
        // changes nothing.
        ZarnVideoPortConfig* input = inputRecord(port);
        if (input == nullptr) {
            log->log(Log::Error, kVideoTag, 0, "No video input [I%d] for [%s]", port,
                     property.c_str());
            return;
        }
        // Unknown text is logged and stored as false, so "yes" or "TRUE" switches the flag off
        // instead of leaving its earlier value.
        auto flag = [&](const char* name, bool* field) {
            bool result = false;
            if (value == "1" || value == "true") {
                result = true;
            } else if (value != "0" && value != "false") {
                log->log(Log::Error, kVideoTag, 0,
                         "%s changed on [I%d] to [%s], it is an unsupported value, fallback to "
                         "[false]",
                         name, port, value.c_str());
            }
            *field = result;
            log->log(Log::Debug, kVideoTag, 0, "%s changed on [I%d] to [%s]", name, port,
                     text(result));
        };
        long number = 0;
        if (property == "Scrambling") {
            flag("Scrambling", &input->scrambling);
        } else if (property == "TmdsClockRate") {
            flag("TMDS", &input->tmdsClockRate);
        } else if (property == "ActiveHdcpVersion") {
            // The upper bound keeps 3, the record's own mark for not reported, from being set by a
            // board. A refused value leaves the record unchanged.
            if (parseNumber(value, &number) && number >= 0 && number <= 2) {
                log->log(Log::Debug, kVideoTag, 0, "ActiveHdcpVersion changed on [I%d] to [%d]",
                         port, static_cast<int>(number));
                input->activeHdcpVersion = static_cast<ActiveHdcpVersion>(number);
                // The level depends on version and stream type, which arrive separately, so each
                // arrival recomputes it. Version 2 arriving first gives level 2; stream type 0
                // arriving after it lowers the level to 1.
                setNewHdcpRequiredElevationForOutput(input);
            }
        } else if (property == "Hdcp2StreamType") {
            if (parseNumber(value, &number) && number >= 0 && number <= 1) {
                log->log(Log::Debug, kVideoTag, 0, "Hdcp2StreamType changed on [I%d] to [%d]", port,
                         static_cast<int>(number));
                input->hdcpStreamType = static_cast<HdcpStreamType>(number);
                setNewHdcpRequiredElevationForOutput(input);
            }
        } else {
            log->log(Log::Debug, kVideoTag, 0,
                     "UpdateSourcePortConfig - unsupported property [%s] on [I%d]",
                     property.c_str(), port);
            // Leaves the whole method, so the layer is not told about a property that changed no
            // record.
            return;
        }
    }
    // Without the records' lock: the layer takes the crosspoint's and comes
    // back through setPortConfig.
    if (Layer* layer = PhysicalCrosspointManager::getInstance()->getLayer(LAYER_VIDEO)) {
        // Told even when the reported value repeats the old one; the comparison in applyToOutput
        // drops what an output already has.
        layer->sourcePortConfigChanged(PORT_INPUT, port);
    }
}

std::vector<unsigned short> ZarnVideoPortConfigurator::sourcesOf(unsigned short outputPort) const
{
    std::vector<unsigned short> sources;
    if (crosspoint_ == nullptr) {
        return sources;
    }
    // Port numbers are copied out so that callers need no crosspoint pointer after the lock is
    // gone. Callers must not hold recordsMutex_ here: the layer can come back into setPortConfig,
    // which takes that mutex, so nesting them the other way could deadlock.
    LockGuard guard(crosspoint_->getMutex());
    const PhysicalPort* output = crosspoint_->getPhysicalPort(PORT_OUTPUT, outputPort, 0);
    if (output == nullptr) {
        return sources;
    }
    for (const PhysicalPort* source : crosspoint_->getSourcesConnectedToPort(output)) {
        sources.push_back(source->getMainPort());
    }
    return sources;
}

void ZarnVideoPortConfigurator::updateDestinationPortConfigDuringBoardInit(PortType type,
                                                                           unsigned short port)
{
    getPortConfigLog()->log(Log::Debug, kVideoTag, 0, "Update portconfig for output port %d", port);
    if (type != PORT_OUTPUT) {
        return;
    }
    // The push is forced for this call alone: a switch on the protocol
    // thread meanwhile still sends only what changed.
    for (unsigned short source : sourcesOf(port)) {
        // Forced because an initialising board may not hold what the output record says, and a
        // plain comparison would then send nothing. A source without a record arrives as null and
        // is skipped there.
        applyToOutput(port, getPortConfig(PORT_INPUT, source), true);
    }
}

void ZarnVideoPortConfigurator::handlePropertyChangeOnOutputPort(unsigned short port,
                                                                 const std::string& property,
                                                                 const std::string& value)
{
    if (property == "HdcpRequiredElevation") {
        handleHdcpRequiredElevationPropertyChangeOnOutputPort(port, value);
    } else if (property == "SetScramble") {
        forceBack(port, "SetScramble", value, true);
    } else if (property == "SetTmdsClockRate") {
        forceBack(port, "SetTmdsClockRate", value, false);
    }
}

void ZarnVideoPortConfigurator::forceBack(unsigned short port, const char* property,
                                          const std::string& value, bool scramble)
{
    // Anything other than "true" or "1" counts as false.
    const bool reported = value == "true" || value == "1";
    std::vector<Setting> settings;
    {
        LockGuard guard(recordsMutex_);
        const ZarnVideoPortConfig* output = outputRecord(port);
        if (output == nullptr) {
            return;
        }
        const bool held = scramble ? output->scrambling : output->tmdsClockRate;
        // Agreement ends the exchange; this also stops the board's report of a correction from
        // causing another one.
        if (reported == held) {
            return;
        }
        getPortConfigLog()->log(Log::Debug, kVideoTag, 0,
                                "%s on [O%d] changed to [%s], forcing back to [%s]", property, port,
                                value.c_str(), text(held));
        // Both flags are resent though one was reported, and are copied under the lock for sending
        // after it.
        settings.emplace_back("SetScramble", text(output->scrambling));
        settings.emplace_back("SetTmdsClockRate", text(output->tmdsClockRate));
    }
    const Destination destination = findDestination(LAYER_VIDEO, port, kOutputPath);
    if (destination.board != nullptr) {
        sendAll(destination.board, destination.path, settings);
    }
}

void ZarnVideoPortConfigurator::handleHdcpRequiredElevationPropertyChangeOnOutputPort(
    unsigned short outputPort, const std::string& value)
{
    Log* log = getPortConfigLog();
    log->log(Log::Debug, kVideoTag, 0, "HdcpRequiredElevation changed on output port [O%d][%s]",
             outputPort, value.c_str());
    const std::vector<unsigned short> sources = sourcesOf(outputPort);
    long reported = 0;
    // With no source, or several, there is no single expected level to compare against, so the
    // board's value stands.
    if (sources.size() != 1 || !parseNumber(value, &reported)) {
        return;
    }
    int computed = 0;
    {
        LockGuard guard(recordsMutex_);
        const ZarnVideoPortConfig* source = inputRecord(sources.front());
        if (source == nullptr) {
            return;
        }
        // The expected level comes from the source's record, not the output's, and is copied out
        // so that logging and sending need no lock.
        computed = static_cast<int>(source->requiredElevation);
    }
    log->log(Log::Debug, kVideoTag, 0,
             "Source of output port [O%d] is [I%d], calculated hdcp req elevation is [%d]",
             outputPort, sources.front(), computed);
    if (reported == computed) {
        log->log(Log::Debug, kVideoTag, 0, "HdcpRequiredElevation is correct on [O%d]", outputPort);
        return;
    }
    // The board reported the change, so it is there to be told, whatever
    // its state.
    Board* board = BoardManager::getInstance()->getBoard(
        BoardHelper::calculateFrameBoardIndex(LAYER_VIDEO, PORT_OUTPUT, outputPort));
    if (board == nullptr) {
        return;
    }
    // The board's own port index is raised by one for the path, so index 0 becomes
    // "/MEDIA/VIDEO/O1".
    const std::string path =
        kOutputPath +
        std::to_string(BoardHelper::calculateBoardPortIndex(LAYER_VIDEO, outputPort) + 1U);
    log->log(Log::Notice, kVideoTag, 0, "Forcing HdcpRequiredElevation to %d on %s %s", computed,
             "MNT", path.c_str());
    // Only the level is sent, as decimal text: a board reporting 0 where the source needs 1 is
    // sent "1". The output's record is not changed.
    sendBx3CommandAsync(board, path, String("HdcpRequiredElevation"),
                        String(std::to_string(computed).c_str()));
}

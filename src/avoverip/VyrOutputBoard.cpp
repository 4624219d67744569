/*
 * Builds the ports of an output board from the board's property reports and passes audio commands
 * on to their chips. A valid MAC address on a subscribed AVX node makes onMacAddress() create the
 * port and then subscribe to the matching video node, whose audio source goes to the port's
 * embedder. The embedder calls back into setAudioSource() and removeAudio(), which look the chip
 * up by port id. portMutex_ guards the port map; ports are built and destroyed, and commands sent,
 * without holding it, because those steps may involve callbacks that need it.
 */
#include "avoverip/VyrOutputBoard.h"

#include "avoverip/AvxPortManager.h"
#include "boards/Board.h"
#include "boards/BoardHelper.h"

#include <mutex>
#include <regex>
#include <utility>
#include <vector>

namespace bxr {

using blueriver::AudioSource;
using blueriver::DeviceId;

constexpr const char* VyrOutputBoard::kAvxNodePrefix;
constexpr const char* VyrOutputBoard::kVideoNodePrefix;
constexpr const char* VyrOutputBoard::kMacAddress;
constexpr const char* VyrOutputBoard::kAudioSource;
constexpr int VyrOutputBoard::kOutputs;
constexpr const char* VyrOutputBoard::kRemoveAudioPath;
constexpr const char* VyrOutputBoard::kAudioSourcePath;

namespace {

// The outcome of a command to the chips' server.
blueriver::AvxPort::Callback reporting(const VyrAudioEmbedder::Outcome& outcome, bool succeeded)
{
    // Captured by value, since the answer may come after the caller's outcome is gone. The
    // answer's content is ignored; what counts is which of the two callbacks runs.
    return [outcome, succeeded](rapidjson::Value&) {
        if (outcome) {
            outcome(succeeded);
        }
    };
}

}  // namespace

VyrOutputBoard::VyrOutputBoard(Board* board, blueriver::AvxPortManager* manager)
    : VyrBoard(board), avxPortManager_(manager)
{
    logger_.debug("VyrOutputBoard created for %s", board_->getId());
    for (int output = 1; output <= kOutputs; ++output) {
        board_->subscribe(kAvxNodePrefix + std::to_string(output), this, false);
    }
}

VyrOutputBoard::~VyrOutputBoard()
{
    logger_.debug("VyrOutputBoard deleted for %s", board_->getId());
    // Waits for a report that is being handled.
    board_->unSubscribe(this);
    // Ports are moved out under the mutex and destroyed without it: an embedder's destructor waits
    // for a running handler, and that handler may need the mutex in avxPortOf().
    std::map<int, std::unique_ptr<VyrOutputPort>> taken;
    {
        std::lock_guard<bxr::Mutex> guard(portMutex_);
        taken.swap(ports_);
    }
    taken.clear();
}

bool VyrOutputBoard::isMacText(const std::string& text)
{
    // Accepts six pairs split by ':' or '-', or three groups of four split by dots; twelve bare
    // digits do not match. Each anchor belongs to one alternative only, so regex_match() is what
    // demands the whole text. Static, so the pattern is compiled once.
    static const std::regex kMac(
        "^([0-9A-Fa-f]{2}[:-]){5}([0-9A-Fa-f]{2})|([0-9a-fA-F]{4}\\.[0-9a-fA-F]{4}\\.[0-9a-fA-F]{"
        "4})$",
        std::regex::ECMAScript);
    // The whole text: a valid address with anything after it is no address.
    return std::regex_match(text, kMac);
}

bool VyrOutputBoard::isValidMac(const std::string& text) const
{
    if (text.empty() || text == "00:00:00:00:00:00") {
        return false;
    }
    if (isMacText(text)) {
        return true;
    }
    logger_.error("Invalid MAC address: %s", text);
    return false;
}

VyrOutputPort* VyrOutputBoard::getPortById(int portId)
{
    // The pointer is used after the mutex is left, which holds only as long as no entry is
    // replaced or erased before the destructor.
    std::lock_guard<bxr::Mutex> guard(portMutex_);
    const auto found = ports_.find(portId);
    return found != ports_.end() ? found->second.get() : nullptr;
}

void VyrOutputBoard::dumpPortsToLog()
{
    // Takes the mutex, so callers must have left it.
    std::lock_guard<bxr::Mutex> guard(portMutex_);
    logger_.debug("----------------- AVX MAP [%s] -----------------", board_->getId());
    for (const auto& entry : ports_) {
        const VyrOutputPort& port = *entry.second;
        logger_.debug("%s", "DEVICE_ID " + port.getDeviceId().toString() + " --> " +
                                board_->getId() + port.getAvxNodePathText() +
                                " --> portId: " + std::to_string(port.getPortId()));
    }
    logger_.debug("------------------------------------------------");
}

void VyrOutputBoard::onPropertyChange(const std::string& nodePath, const std::string& property,
                                      const std::string& value, MountedDevice* device)
{
    // The prefix may stand anywhere in the path; reports that fit neither pair of node and
    // property are ignored.
    if (nodePath.find(kAvxNodePrefix) != std::string::npos && property == kMacAddress) {
        onMacAddress(nodePath, value, device);
    } else if (nodePath.find(kVideoNodePrefix) != std::string::npos && property == kAudioSource) {
        onAudioSource(nodePath, value, device);
    }
}

void VyrOutputBoard::onMacAddress(const std::string& nodePath, const std::string& value,
                                  MountedDevice* device)
{
    if (!isValidMac(value)) {
        dumpPortsToLog();
        return;
    }
    const DeviceId id(value);
    const int portId = BoardHelper::calculatePortId(nodePath, device);
    // A port keeps the device it was first built for: a repeated address changes nothing, and a
    // different one is only logged.
    if (VyrOutputPort* existing = getPortById(portId)) {
        if (existing->getDeviceId() != id) {
            logger_.error("Port DeviceID changed on mainportId: %d [%s] -> [%s]", portId,
                          id.toString(), existing->getDeviceId().toString());
        }
        return;
    }
    std::shared_ptr<blueriver::AvxPort> avxPort = avxPortManager_->watchAvxPort(id);
    if (!avxPort) {
        logger_.error("AVX Port not found for devide id [%s]", id.toString());
        return;
    }
    // Built outside the mutex: a callback of another port may be waiting.
    auto port = std::make_unique<VyrOutputPort>(
        device, NodePath(nodePath.c_str()), id, portId, board_->getId(), std::move(avxPort),
        [this, portId](AudioSource source, const VyrAudioEmbedder::Outcome& outcome) {
            // The callbacks hold the port id and look the port up on each call. Until it is stored
            // below they return false, which leaves the embedder's source unapplied and open to
            // another try at a later connect.
            return setAudioSource(portId, source, outcome);
        },
        [this, portId](bool remove, const VyrAudioEmbedder::Outcome& outcome) {
            return removeAudio(portId, remove, outcome);
        });
    {
        std::lock_guard<bxr::Mutex> guard(portMutex_);
        ports_[portId] = std::move(port);
    }
    // The output number is the path's last character, so it must be a single digit: a path ending
    // in "2" gives the video node prefix followed by "2". Subscribed only after the port is
    // stored, as onAudioSource() drops a report that finds no port.
    const std::string videoNode = kVideoNodePrefix + nodePath.substr(nodePath.size() - 1);
    board_->subscribe(videoNode, this, true);
    logger_.debug("Subscribed to board [%s] with [%s]", board_->getId(), videoNode);
    dumpPortsToLog();
}

void VyrOutputBoard::onAudioSource(const std::string& nodePath, const std::string& value,
                                   MountedDevice* device)
{
    const int portId = BoardHelper::calculatePortId(nodePath, device);
    VyrOutputPort* port = getPortById(portId);
    if (port == nullptr) {
        logger_.error(
            "No port found for onPropertyChange for mainPortId [%d], node [%s], property [%s]",
            portId, nodePath, kAudioSource);
        return;
    }
    // Set in each branch that goes on; unknown text returns and leaves the earlier request in
    // force. The comparison is case-sensitive.
    AudioSource source;
    if (value == "Hdmi") {
        source = AudioSource::Hdmi;
    } else if (value == "AudioLayer") {
        source = AudioSource::AudioLayer;
    } else if (value == "Off") {
        source = AudioSource::Off;
    } else {
        logger_.error("Invalid AudioSource type [%s] arrived for port [O%d]", value, portId);
        return;
    }
    logger_.debug("Call updateEmbed with value: %s with int: %d to node: %s", value,
                  static_cast<int>(source), nodePath);
    // Ports go only with the wrapper, whose destructor first waits for
    // this report: the pointer holds.
    port->getVyrAudioEmbedder().updateEmbedAudio(source);
}

std::shared_ptr<blueriver::AvxPort> VyrOutputBoard::avxPortOf(int portId)
{
    {
        std::lock_guard<bxr::Mutex> guard(portMutex_);
        const auto found = ports_.find(portId);
        if (found != ports_.end()) {
            return found->second->getAvxPort();
        }
    }
    logger_.error("No port found for audio command on mainPortId [%d]", portId);
    return nullptr;
}

bool VyrOutputBoard::setAudioSource(int portId, AudioSource source,
                                    const VyrAudioEmbedder::Outcome& outcome)
{
    // A holder of our own: the command goes out after the mutex is left.
    const std::shared_ptr<blueriver::AvxPort> avxPort = avxPortOf(portId);
    if (!avxPort) {
        return false;
    }
    const std::error_code refused =
        avxPort->setRemoteProperty(kAudioSourcePath, std::to_string(static_cast<int>(source)),
                                   reporting(outcome, true), reporting(outcome, false));
    // An error code means the command was not accepted; returning false makes the embedder reset
    // its applied source to None, so the next connect sends both commands again.
    if (refused) {
        logger_.error("setRemoteProperty failed: %s", refused.message());
        return false;
    }
    return true;
}

bool VyrOutputBoard::removeAudio(int portId, bool remove, const VyrAudioEmbedder::Outcome& outcome)
{
    const std::shared_ptr<blueriver::AvxPort> avxPort = avxPortOf(portId);
    if (!avxPort) {
        return false;
    }
    // For Off the embedder passes true here and Hdmi to setAudioSource(); for another source it
    // passes false here and that source there.
    const std::error_code refused =
        avxPort->setProperty(kRemoveAudioPath, remove ? "true" : "false", reporting(outcome, true),
                             reporting(outcome, false));
    if (refused) {
        logger_.error("setProperty failed: %s", refused.message());
        return false;
    }
    return true;
}

}  // namespace bxr

#pragma once

#include "avoverip/AudioSource.h"
#include "avoverip/VyrAudioEmbedder.h"
#include "avoverip/VyrBoard.h"
#include "avoverip/VyrOutputPort.h"
#include "boards/MountedDevice.h"
#include "runtime/BxrMutex.h"

#include <map>
#include <memory>
#include <string>

class Board;

namespace bxr {

namespace blueriver {
class AvxPortManager;
}

// An Operational extender output board: each output whose chip reports a
// valid MAC address under /SYS/AVX/O<n> gets a VyrOutputPort, and the
// output's "AudioSource" of /MEDIA/VIDEO/O<n> goes to its embedder.
//
// Reports arrive on the board link's thread (under the device's recursive
// subscription lock); the ports' audio callbacks run on the AV-over-IP
// client's threads. The port mutex guards the map only: it is never held
// while a port is built or destroyed, nor while a port command or any
// observable handler runs, so a callback waiting for it blocks nothing.
class VyrOutputBoard : public VyrBoard, public MountedDevice::SubscriptionListenerBase
{
public:
    static constexpr const char* kAvxNodePrefix = "/SYS/AVX/O";
    static constexpr const char* kVideoNodePrefix = "/MEDIA/VIDEO/O";
    static constexpr const char* kMacAddress = "MacAddress";
    static constexpr const char* kAudioSource = "AudioSource";
    static constexpr int kOutputs = 4;
    static constexpr const char* kRemoveAudioPath = "streams[HDMI:0].configuration.remove_audio";
    static constexpr const char* kAudioSourcePath =
        "nodes[HDMI_ENCODER:0].inputs[audio:0].configuration.source.value";

    // Subscribes to the outputs' AVX nodes; neither is owned.
    VyrOutputBoard(Board* board, blueriver::AvxPortManager* manager);
    ~VyrOutputBoard() override;

    void onPropertyChange(const std::string& nodePath, const std::string& property,
                          const std::string& value, MountedDevice* device) override;

    // The whole text must be a MAC address; a refused one (other than
    // empty or all zero) is logged.
    bool isValidMac(const std::string& text) const;
    // The same test without the log: six hexadecimal pairs joined by ":"
    // or "-", or three groups of four digits joined by ".".
    static bool isMacText(const std::string& text);
    // Null when the output has no port. The pointer stays valid while the
    // board wrapper lives (ports go only with it).
    VyrOutputPort* getPortById(int portId);
    void dumpPortsToLog();

private:
    void onMacAddress(const std::string& nodePath, const std::string& value, MountedDevice* device);
    void onAudioSource(const std::string& nodePath, const std::string& value,
                       MountedDevice* device);
    // The port's AVX port, taken under the port mutex; empty (logged) when
    // the output has none.
    std::shared_ptr<blueriver::AvxPort> avxPortOf(int portId);
    bool setAudioSource(int portId, blueriver::AudioSource source,
                        const VyrAudioEmbedder::Outcome& outcome);
    bool removeAudio(int portId, bool remove, const VyrAudioEmbedder::Outcome& outcome);

    bxr::Mutex portMutex_;
    std::map<int, std::unique_ptr<VyrOutputPort>> ports_;
    blueriver::AvxPortManager* avxPortManager_;
};

}  // namespace bxr

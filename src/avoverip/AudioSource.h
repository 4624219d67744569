#pragma once

namespace bxr {
namespace blueriver {

// An output's audio source; the numbers are the codes the chip's HDMI
// encoder takes for its audio input. None means nothing applied yet.
enum class AudioSource : int {
    None = 0,
    Off = 1,
    Hdmi = 2,
    AudioLayer = 8,
};

}  // namespace blueriver
}  // namespace bxr

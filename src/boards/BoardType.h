#pragma once

#include <cstdint>

// The kind of a slot and of the board that belongs in it. The numbers are
// the frame's own and reach other subsystems (port keys, health tables).
enum class BoardType : uint32_t {
    IB = 0,  // input board: video and audio inputs
    OB = 1,  // output board: video and audio outputs
    LS = 2,  // low-speed audio board
};

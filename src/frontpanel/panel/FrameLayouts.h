#pragma once

#include "frontpanel/panel/FrontLayout.h"

#include <array>
#include <memory>

class ControlPanelHandler;

// The layout of a frame type on the three panels (in key-offset order):
// 2 Frame16Layout, 3 Frame16Plus4AudioLayout, 4 Frame24Layout,
// 5 Frame32Plus8AudioLayout, 6 Frame48Layout, any other Frame8Layout.
std::unique_ptr<FrontLayout> createFrameLayout(int frameType,
                                               const std::array<ControlPanelHandler*, 3>& panels);

#pragma once

#include "frontpanel/panel/BasicLayout.h"

// 8 sources (panel 0 buttons 1-8) and 8 destinations (17-24): the frame of
// any type without a layout of its own.
class Frame8Layout : public BasicLayout
{
public:
    explicit Frame8Layout(ControlPanelHandler* panel0);
};

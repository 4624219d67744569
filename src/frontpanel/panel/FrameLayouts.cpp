/*
 * Picks the layout class for a frame type and hands it only the panels it uses; the caller owns
 * the result. The panel pointers are passed on without a check, as BasicLayout skips the LEDs of a
 * null panel.
 */
#include "frontpanel/panel/FrameLayouts.h"

#include "frontpanel/panel/Frame16Layout.h"
#include "frontpanel/panel/Frame16Plus4AudioLayout.h"
#include "frontpanel/panel/Frame24Layout.h"
#include "frontpanel/panel/Frame32Plus8AudioLayout.h"
#include "frontpanel/panel/Frame48Layout.h"
#include "frontpanel/panel/Frame8Layout.h"

std::unique_ptr<FrontLayout> createFrameLayout(int frameType,
                                               const std::array<ControlPanelHandler*, 3>& panels)
{
    switch (frameType) {
        case 2:
            return std::make_unique<Frame16Layout>(panels[0]);
        case 3:
            return std::make_unique<Frame16Plus4AudioLayout>(panels[0], panels[1]);
        case 4:
            return std::make_unique<Frame24Layout>(panels[0], panels[1], panels[2]);
        case 5:
            return std::make_unique<Frame32Plus8AudioLayout>(panels[0], panels[1], panels[2]);
        case 6:
            return std::make_unique<Frame48Layout>(panels[0], panels[1], panels[2]);
        default:
            // Types such as 0, 1 or 7 end here, so the result is never null.
            return std::make_unique<Frame8Layout>(panels[0]);
    }
}

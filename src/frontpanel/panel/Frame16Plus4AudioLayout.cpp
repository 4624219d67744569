/*
 * Gives BasicLayout a table over two panels and moves the three control buttons; panel 2 stays
 * null.
 */
#include "frontpanel/panel/Frame16Plus4AudioLayout.h"

Frame16Plus4AudioLayout::Frame16Plus4AudioLayout(ControlPanelHandler* panel0,
                                                 ControlPanelHandler* panel1)
    : BasicLayout({panel0, panel1, nullptr},
                  {{{0, 1, 8}, {0, 17, 24}}, {{1, 1, 8}, {1, 17, 28}}, {36, 37, 38}})
{}

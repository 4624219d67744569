/*
 * Gives BasicLayout a table in which panel 1 is split between sources and destinations.
 */
#include "frontpanel/panel/Frame48Layout.h"

Frame48Layout::Frame48Layout(ControlPanelHandler* panel0, ControlPanelHandler* panel1,
                             ControlPanelHandler* panel2)
    : BasicLayout({panel0, panel1, panel2},
                  {{{0, 1, 32}, {1, 1, 16}}, {{1, 17, 32}, {2, 1, 32}}, ControlButtons{}})
{}

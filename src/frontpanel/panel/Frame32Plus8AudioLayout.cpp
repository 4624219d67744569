/*
 * Gives BasicLayout a table whose destinations run on across panels: destination 33 is button 1 of
 * panel 2.
 */
#include "frontpanel/panel/Frame32Plus8AudioLayout.h"

Frame32Plus8AudioLayout::Frame32Plus8AudioLayout(ControlPanelHandler* panel0,
                                                 ControlPanelHandler* panel1,
                                                 ControlPanelHandler* panel2)
    : BasicLayout({panel0, panel1, panel2},
                  {{{0, 1, 32}}, {{1, 1, 32}, {2, 1, 8}}, ControlButtons{}})
{}

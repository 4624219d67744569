/*
 * Gives BasicLayout a port table that uses panel 0 alone.
 */
#include "frontpanel/panel/Frame16Layout.h"

Frame16Layout::Frame16Layout(ControlPanelHandler* panel0)
    : BasicLayout({panel0, nullptr, nullptr}, {{{0, 1, 16}}, {{0, 17, 32}}, ControlButtons{}})
{}

/*
 * Gives BasicLayout a table of eight sources and eight destinations.
 */
#include "frontpanel/panel/Frame8Layout.h"

Frame8Layout::Frame8Layout(ControlPanelHandler* panel0)
    : BasicLayout({panel0, nullptr, nullptr}, {{{0, 1, 8}}, {{0, 17, 24}}, ControlButtons{}})
{}

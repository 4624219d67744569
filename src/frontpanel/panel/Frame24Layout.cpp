/*
 * Gives BasicLayout a table of six ranges of eight; the order of the ranges sets the port numbers.
 */
#include "frontpanel/panel/Frame24Layout.h"

Frame24Layout::Frame24Layout(ControlPanelHandler* panel0, ControlPanelHandler* panel1,
                             ControlPanelHandler* panel2)
    : BasicLayout({panel0, panel1, panel2}, {{{0, 1, 8}, {0, 17, 24}, {1, 1, 8}},
                                             {{1, 17, 24}, {2, 1, 8}, {2, 17, 24}},
                                             ControlButtons{}})
{}

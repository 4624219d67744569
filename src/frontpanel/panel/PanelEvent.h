#pragma once

// What the front logic hands to every layout test: a panel key (kind 0:
// key code, 1 pressed or 0 released) or one of its own internal events
// (kind 1: the event's code), which no layout test accepts.
struct PanelEvent
{
    static constexpr int kButton = 0;
    static constexpr int kInternal = 1;

    int kind = kButton;
    int code = 0;
    int value = 0;
};

#pragma once

#include "frontpanel/panel/PanelEvent.h"

// What the front logic asks of a frame's buttons and LEDs: which control or
// port a key is, and which LED shows a control or a port. Ports count from
// 1; LED states are 0 off, 1 on, 2 the panel's second indication.
class FrontLayout
{
public:
    virtual ~FrontLayout() = default;

    virtual void setTakeLed(int state) = 0;
    virtual void setControlLockLed(int state) = 0;
    virtual void setLockLed(int state) = 0;
    virtual void setLoadPresetLed(int state) = 0;
    virtual void setSavePresetLed(int state) = 0;
    virtual void setSourceLed(int n, int state) = 0;
    virtual void setDestinationLed(int n, int state) = 0;
    // The sources, then the destinations, as one bar: on up to count, its
    // head at count in the second indication, off beyond.
    virtual void showProgress(int count) = 0;
    virtual void clearSourceLeds() = 0;
    virtual void clearPortLeds() = 0;

    virtual bool isControlLockPressed(const PanelEvent& event) const = 0;
    virtual bool isControlLockReleased(const PanelEvent& event) const = 0;
    virtual bool isTakePressed(const PanelEvent& event) const = 0;
    virtual bool isTakeReleased(const PanelEvent& event) const = 0;
    virtual bool isLockPressed(const PanelEvent& event) const = 0;
    virtual bool isLoadPresetPressed(const PanelEvent& event) const = 0;
    virtual bool isSavePresetPressed(const PanelEvent& event) const = 0;
    // Presses only: a released or repeated port button is no port event.
    virtual bool isSourcePressed(const PanelEvent& event) const = 0;
    virtual bool isDestinationPressed(const PanelEvent& event) const = 0;
    // For keys the matching test accepted.
    virtual int sourceNumber(const PanelEvent& event) const = 0;
    virtual int destinationNumber(const PanelEvent& event) const = 0;

    virtual int sourceCount() const = 0;
    virtual int destinationCount() const = 0;
};

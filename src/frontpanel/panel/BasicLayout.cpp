/*
 * Translates between key codes or LEDs and port numbers by walking a table of button ranges, so a
 * frame class supplies only data. Questions about a key go through portOf or isControl, both built
 * on keyOf; LED changes go the other way, through setPortLed or setControlLed, to the handler of
 * the panel. The object keeps no record of LED states or presses: each answer comes from the event
 * and the table given at construction.
 */
#include "frontpanel/panel/BasicLayout.h"

#include "frontpanel/panel/ControlPanelHandler.h"

#include <utility>

// With an empty map there are no ranges, so both port counts are 0, while the control buttons keep
// their default places 33 to 35.
BasicLayout::BasicLayout(ControlPanelHandler* panel0) : BasicLayout({panel0, nullptr, nullptr}, {})
{}

BasicLayout::BasicLayout(const Panels& panels, PortMap map) : panels_(panels), map_(std::move(map))
{}

int BasicLayout::countOf(const std::vector<ButtonRange>& ranges)
{
    int count = 0;
    for (const ButtonRange& range : ranges) {
        count += range.last - range.first + 1;
    }
    return count;
}

// Buttons count from 1, hence the - 1: button 3 of panel 1 is 704 - 1 + 3 + 40 = 746.
int BasicLayout::keyOf(int panel, int button)
{
    return kFirstKey - 1 + button + kButtonsPerPanel * panel;
}

int BasicLayout::portOf(const std::vector<ButtonRange>& ranges, const PanelEvent& event)
{
    if (event.kind != PanelEvent::kButton || event.value != 1) {
        return 0;
    }
    // Counts the ports of the ranges already passed. In Frame24Layout's sources, key 746 misses
    // 704-711 and 720-727, so before is 16, and the range from 744 gives 16 + 746 - 744 + 1 = 19.
    int before = 0;
    for (const ButtonRange& range : ranges) {
        const int first = keyOf(range.panel, range.first);
        const int last = keyOf(range.panel, range.last);
        if (event.code >= first && event.code <= last) {
            return before + event.code - first + 1;
        }
        before += range.last - range.first + 1;
    }
    return 0;
}

// The inverse of portOf: source 19 of Frame24Layout passes two ranges of 8 and sets LED 1 + 19 -
// 16 - 1 = 3 of panel 1. A number below 1 or beyond the last range matches nothing and is ignored.
void BasicLayout::setPortLed(const std::vector<ButtonRange>& ranges, int n, int state)
{
    int before = 0;
    for (const ButtonRange& range : ranges) {
        const int size = range.last - range.first + 1;
        if (n > before && n <= before + size) {
            ControlPanelHandler* panel = panels_[static_cast<size_t>(range.panel)];
            // A layout built without this panel holds null here; its LEDs are skipped.
            if (panel != nullptr) {
                panel->setLed(range.first + n - before - 1, state);
            }
            return;
        }
        before += size;
    }
}

void BasicLayout::setControlLed(int button, int state)
{
    if (panels_[0] != nullptr) {
        panels_[0]->setLed(button, state);
    }
}

bool BasicLayout::isControl(const PanelEvent& event, int button, int value)
{
    return event.kind == PanelEvent::kButton && event.code == keyOf(0, button) &&
           event.value == value;
}

void BasicLayout::setTakeLed(int state)
{
    setControlLed(map_.controls.take, state);
}

void BasicLayout::setControlLockLed(int state)
{
    setControlLed(kControlLockButton, state);
}

void BasicLayout::setLockLed(int state)
{
    setControlLed(kLockButton, state);
}

void BasicLayout::setLoadPresetLed(int state)
{
    setControlLed(map_.controls.loadPreset, state);
}

void BasicLayout::setSavePresetLed(int state)
{
    setControlLed(map_.controls.savePreset, state);
}

void BasicLayout::setSourceLed(int n, int state)
{
    setPortLed(map_.sources, n, state);
}

void BasicLayout::setDestinationLed(int n, int state)
{
    setPortLed(map_.destinations, n, state);
}

void BasicLayout::showProgress(int count)
{
    const int sources = sourceCount();
    for (int position = 1; position <= sources + destinationCount(); ++position) {
        // With 24 sources and 24 destinations, a count of 26 turns on positions 1 to 25 and gives
        // position 26, destination 2, state 2; a count of 0 turns all off.
        const int state = position < count ? 1 : position == count ? 2 : 0;
        if (position <= sources) {
            setSourceLed(position, state);
        } else {
            setDestinationLed(position - sources, state);
        }
    }
}

void BasicLayout::clearSourceLeds()
{
    for (int n = 1; n <= sourceCount(); ++n) {
        setSourceLed(n, 0);
    }
}

void BasicLayout::clearPortLeds()
{
    clearSourceLeds();
    for (int n = 1; n <= destinationCount(); ++n) {
        setDestinationLed(n, 0);
    }
}

bool BasicLayout::isControlLockPressed(const PanelEvent& event) const
{
    return isControl(event, kControlLockButton, 1);
}

bool BasicLayout::isControlLockReleased(const PanelEvent& event) const
{
    return isControl(event, kControlLockButton, 0);
}

bool BasicLayout::isTakePressed(const PanelEvent& event) const
{
    return isControl(event, map_.controls.take, 1);
}

bool BasicLayout::isTakeReleased(const PanelEvent& event) const
{
    return isControl(event, map_.controls.take, 0);
}

bool BasicLayout::isLockPressed(const PanelEvent& event) const
{
    return isControl(event, kLockButton, 1);
}

bool BasicLayout::isLoadPresetPressed(const PanelEvent& event) const
{
    return isControl(event, map_.controls.loadPreset, 1);
}

bool BasicLayout::isSavePresetPressed(const PanelEvent& event) const
{
    return isControl(event, map_.controls.savePreset, 1);
}

bool BasicLayout::isSourcePressed(const PanelEvent& event) const
{
    return portOf(map_.sources, event) != 0;
}

bool BasicLayout::isDestinationPressed(const PanelEvent& event) const
{
    return portOf(map_.destinations, event) != 0;
}

int BasicLayout::sourceNumber(const PanelEvent& event) const
{
    return portOf(map_.sources, event);
}

int BasicLayout::destinationNumber(const PanelEvent& event) const
{
    return portOf(map_.destinations, event);
}

int BasicLayout::sourceCount() const
{
    return countOf(map_.sources);
}

int BasicLayout::destinationCount() const
{
    return countOf(map_.destinations);
}

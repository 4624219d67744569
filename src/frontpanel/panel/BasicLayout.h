#pragma once

#include "frontpanel/panel/FrontLayout.h"

#include <array>
#include <vector>

class ControlPanelHandler;

// The control buttons of panel 0 (TAKE, the preset buttons, the panel lock
// and the destination lock) and the port operations over a frame's table of
// button ranges. The frame classes differ only in that table, and
// Frame16Plus4AudioLayout in where TAKE and the preset buttons sit.
// Without a table (this class alone) a frame has no ports.
class BasicLayout : public FrontLayout
{
public:
    // Button b of panel p is key 703 + b + 40 p; LED b sits in button b.
    static constexpr int kButtonsPerPanel = 40;
    static constexpr int kFirstKey = 704;
    static constexpr int kPanelCount = 3;
    static constexpr int kControlLockButton = 39;
    static constexpr int kLockButton = 40;

    explicit BasicLayout(ControlPanelHandler* panel0);

    void setTakeLed(int state) override;
    void setControlLockLed(int state) override;
    void setLockLed(int state) override;
    void setLoadPresetLed(int state) override;
    void setSavePresetLed(int state) override;
    void setSourceLed(int n, int state) override;
    void setDestinationLed(int n, int state) override;
    void showProgress(int count) override;
    void clearSourceLeds() override;
    void clearPortLeds() override;

    bool isControlLockPressed(const PanelEvent& event) const override;
    bool isControlLockReleased(const PanelEvent& event) const override;
    bool isTakePressed(const PanelEvent& event) const override;
    bool isTakeReleased(const PanelEvent& event) const override;
    bool isLockPressed(const PanelEvent& event) const override;
    bool isLoadPresetPressed(const PanelEvent& event) const override;
    bool isSavePresetPressed(const PanelEvent& event) const override;
    bool isSourcePressed(const PanelEvent& event) const override;
    bool isDestinationPressed(const PanelEvent& event) const override;
    int sourceNumber(const PanelEvent& event) const override;
    int destinationNumber(const PanelEvent& event) const override;

    int sourceCount() const override;
    int destinationCount() const override;

protected:
    using Panels = std::array<ControlPanelHandler*, kPanelCount>;

    // Buttons first to last of one panel; ports count along the ranges in
    // their order.
    struct ButtonRange
    {
        int panel;
        int first;
        int last;
    };
    // The buttons (and LEDs) of panel 0 that are TAKE and the preset buttons.
    struct ControlButtons
    {
        int take = 33;
        int loadPreset = 34;
        int savePreset = 35;
    };
    struct PortMap
    {
        std::vector<ButtonRange> sources;
        std::vector<ButtonRange> destinations;
        ControlButtons controls;
    };

    BasicLayout(const Panels& panels, PortMap map);

private:
    static int countOf(const std::vector<ButtonRange>& ranges);
    static int keyOf(int panel, int button);
    // The port number of a pressed key in the ranges, 0 for none.
    static int portOf(const std::vector<ButtonRange>& ranges, const PanelEvent& event);
    void setPortLed(const std::vector<ButtonRange>& ranges, int n, int state);
    void setControlLed(int button, int state);
    static bool isControl(const PanelEvent& event, int button, int value);

    Panels panels_;
    PortMap map_;
};

#pragma once

#include "frontpanel/screens/ScreenBasicHealth.h"

class ScreenBoardsHealth;
class ScreenPowerCombinerHealth;

// The root of the health tree: the uptime, and the motherboard, the control
// panel, the power combiner and the IO boards, each with its status word.
// It keeps its rows across a loss of the connection; its status is the
// roll-up of its four sub-screens. A frame identified without the first
// three (the 4-slot frame) has no rows for them.
class ScreenHealth : public ScreenBasicHealth
{
    Q_OBJECT

public:
    explicit ScreenHealth(QWidget* parent = nullptr);
    ~ScreenHealth() override;

    ScreenBasicHealth* motherboard() const { return motherboard_; }
    ScreenBasicHealth* controlPanel() const { return controlPanel_; }
    ScreenPowerCombinerHealth* powerCombiner() const { return powerCombiner_; }
    ScreenBoardsHealth* ioBoards() const { return ioBoards_; }

    static constexpr const char* kMotherboard = "Motherboard";
    static constexpr const char* kControlPanel = "Control Panel";
    static constexpr const char* kPowerCombiner = "Power Combiner";

protected slots:
    void connectionStateChanged(bool connected) override;

private slots:
    void frameIdentified();

private:
    void addChassisRows();
    ScreenBasicHealth* motherboard_;
    ScreenBasicHealth* controlPanel_;
    ScreenPowerCombinerHealth* powerCombiner_;
    ScreenBoardsHealth* ioBoards_;
};

#pragma once

#include "frontpanel/screens/ScreenBasicHealth.h"

class ScreenPowerDrawerHealth;

// "Power Combiner": the main tray, and the secondary one when the daemon
// says it is enabled; its status is the roll-up of the trays.
class ScreenPowerCombinerHealth : public ScreenBasicHealth
{
    Q_OBJECT

public:
    explicit ScreenPowerCombinerHealth(QWidget* parent = nullptr);
    ~ScreenPowerCombinerHealth() override;

    void propertyReceived(const QString& path, const QString& value) override;

    ScreenPowerDrawerHealth* mainTray() const { return mainTray_; }
    ScreenPowerDrawerHealth* secondaryTray() const { return secondaryTray_; }

protected slots:
    void connectionStateChanged(bool connected) override;

private:
    ScreenPowerDrawerHealth* mainTray_;
    ScreenPowerDrawerHealth* secondaryTray_;
};

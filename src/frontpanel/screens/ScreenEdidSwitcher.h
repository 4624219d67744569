#pragma once

#include "frontpanel/screens/ScreenEdidBase.h"

// Makes the daemon emulate a factory, user or last attached EDID on one
// input, or on all of them.
class ScreenEdidSwitcher : public ScreenEdidBase
{
    Q_OBJECT

public:
    explicit ScreenEdidSwitcher(QWidget* parent = nullptr);

    void setActive(bool active) override;
    void nodeReceived(const QString& path) override;

protected slots:
    void savePressed() override;
};

extern ScreenEdidSwitcher* screenEdidSwitcher;

#pragma once

#include "frontpanel/screens/ScreenEdidBase.h"

// Copies a last attached EDID into a user slot.
class ScreenEdidSaver : public ScreenEdidBase
{
    Q_OBJECT

public:
    explicit ScreenEdidSaver(QWidget* parent = nullptr);

    void setActive(bool active) override;
    void nodeReceived(const QString& path) override;

protected slots:
    void savePressed() override;
};

extern ScreenEdidSaver* screenEdidSaver;

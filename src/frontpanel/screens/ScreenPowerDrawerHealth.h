#pragma once

#include "frontpanel/screens/ScreenBasicHealth.h"

#include <QPointer>

// One power tray: its status word shows the tray's state ("Operational",
// "No power", "Fail", "Not present") coloured by its status, and its rows
// show the tray's measurements while the tray is present.
class ScreenPowerDrawerHealth : public ScreenBasicHealth
{
public:
    explicit ScreenPowerDrawerHealth(QWidget* parent = nullptr);

    void propertyReceived(const QString& path, const QString& value) override;
    void valueReceived(const QString& path, const QString& value) override;
    StatusLabel* createStatusLabel() override;
    void addHealthNode(const QString& node) override;
    void applyHealthState(const QString& text) override;

private:
    void showMeasurements();

    QString stateProperty_;
    bool measurementsShown_ = false;
    // Gone with the row that holds it.
    QPointer<StatusLabel> statusLabel_;
};

#pragma once

#include "frontpanel/widgets/HealthItemBase.h"
#include "frontpanel/widgets/PropertyDisplayLabel.h"

// The value of one measurement. The daemon sends it with its limits,
// "3.31 V;3.20;3.40;3.14;3.47;3.29;3.33" (value and unit, warning low and
// high, error low and high, minimum, maximum); the label shows the bare
// number coloured by the limits it lies within. A shorter text is shown as
// it is, and "OK", "WARNING" or "ERROR" colour it.
class PropertyDisplayLabelHealth : public PropertyDisplayLabel, public HealthItemBase
{
    Q_OBJECT

public:
    explicit PropertyDisplayLabelHealth(QWidget* parent = nullptr);

    void setText(const QString& text) override;
    // "TBD", neither coloured nor counted.
    void showUnknown() override;

signals:
    void sigHealthStatusChanged(HealthItemBase::HealthStatus status);

protected slots:
    void healthStatusChanged() override;
};

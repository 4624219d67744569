#pragma once

#include "frontpanel/widgets/HealthItemBase.h"
#include "frontpanel/widgets/StyledLabel.h"

// The status word of an entry that leads to a health sub-screen: "ok",
// "warning", "error" or "unknown", coloured by the status. Empty until the
// first change.
class StatusLabel : public StyledLabel, public HealthItemBase
{
    Q_OBJECT

public:
    explicit StatusLabel(QWidget* parent = nullptr);

signals:
    void sigHealthStatusChanged(HealthItemBase::HealthStatus status);

public slots:
    void setHealthStatus(HealthItemBase::HealthStatus status) override;

protected slots:
    void healthStatusChanged() override;
};

#pragma once

#include <QStringList>

// Something that shows or carries a health status. A status is set only
// when it changes, so a change notification always means a new status.
class HealthItemBase
{
public:
    // Among normal, warning and error a higher number is worse; unknown
    // stands outside that order.
    enum HealthStatus { normal = 0, warning = 1, error = 2, unknown = 3 };

    virtual ~HealthItemBase();

    virtual void setHealthStatus(HealthStatus status);
    virtual void healthStatusChanged() {}

    HealthStatus status = unknown;
};

// The style property "state" of each status, indexed by the status.
const QStringList& healthStateNames();

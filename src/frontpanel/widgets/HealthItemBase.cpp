/*
 * Stores a health status and calls the healthStatusChanged hook only after the new value is in
 * place, so an override can read it from status.
 */
#include "frontpanel/widgets/HealthItemBase.h"

HealthItemBase::~HealthItemBase() = default;

void HealthItemBase::setHealthStatus(HealthStatus newStatus)
{
    if (newStatus == status) {
        return;
    }
    status = newStatus;
    healthStatusChanged();
}

const QStringList& healthStateNames()
{
    static const QStringList names{QStringLiteral("normal"), QStringLiteral("warning"),
                                   QStringLiteral("error"), QStringLiteral("unknown")};
    return names;
}

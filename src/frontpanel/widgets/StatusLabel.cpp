/*
 * Shows a health status as a coloured word: on a change the label sets the style property that its
 * colour selectors match, writes the word and then emits the signal.
 */
#include "frontpanel/widgets/StatusLabel.h"

StatusLabel::StatusLabel(QWidget* parent) : StyledLabel(parent)
{
    setStyleSheet(
        QStringLiteral("*{ font-family: RobotoLight; font: bold 17px; color: #FFFFFF}"
                       "*[state=\"normal\"]{ color: green}*[state=\"warning\"]{ color: orange}"
                       "*[state=\"error\"]{   color: red}"));
}

void StatusLabel::setHealthStatus(HealthItemBase::HealthStatus newStatus)
{
    HealthItemBase::setHealthStatus(newStatus);
}

void StatusLabel::healthStatusChanged()
{
    setStyleProperty("state", healthStateNames().value(status));
    switch (status) {
        case normal:
            setText(QStringLiteral("ok"));
            break;
        case warning:
            setText(QStringLiteral("warning"));
            break;
        case error:
            setText(QStringLiteral("error"));
            break;
        default:
            setText(QStringLiteral("unknown"));
            break;
    }
    // Emitted last, so a directly connected slot already finds the new word and state on the
    // label.
    emit sigHealthStatusChanged(status);
}

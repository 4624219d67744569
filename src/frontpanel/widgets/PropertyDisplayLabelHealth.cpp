#include "frontpanel/widgets/PropertyDisplayLabelHealth.h"

#include <QStringList>

namespace {

constexpr int kMeasurementFields = 5;

// Not a number, or empty, reads as 0; "nan" stays NaN and fails every
// comparison, which makes the measurement an error.
double number(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

// "3.31 V" gives "3.31"; a text without a digit gives "".
QString cutAfterLastDigit(const QString& text)
{
    const QString trimmed = text.trimmed();
    for (int i = trimmed.size() - 1; i >= 0; --i) {
        if (trimmed.at(i).isDigit()) {
            return trimmed.left(i + 1);
        }
    }
    return QString();
}

}  // namespace

PropertyDisplayLabelHealth::PropertyDisplayLabelHealth(QWidget* parent)
    : PropertyDisplayLabel(parent)
{
    setStyleSheet(styleSheet() +
                  QStringLiteral("*{ font-weight: bold }*[state=\"normal\"]{ color: green}"
                                 "*[state=\"warning\"]{ color: orange}"
                                 "*[state=\"error\"]{   color: red}"));
}

void PropertyDisplayLabelHealth::setText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.size() < kMeasurementFields) {
        PropertyDisplayLabel::setText(text);
        if (text == QLatin1String("ERROR")) {
            setHealthStatus(error);
        } else if (text == QLatin1String("WARNING")) {
            setHealthStatus(warning);
        } else if (text == QLatin1String("OK")) {
            setHealthStatus(normal);
        }
        return;
    }
    const QString shown = cutAfterLastDigit(parts.at(0));
    // A value "nan" has no digit to show, but must end in error rather
    // than read as 0: read its first word instead.
    const double value =
        number(shown.isEmpty() ? parts.at(0).trimmed().section(QLatin1Char(' '), 0, 0) : shown);
    const double warningLow = number(parts.at(1));
    const double warningHigh = number(parts.at(2));
    const double errorLow = number(parts.at(3));
    const double errorHigh = number(parts.at(4));
    if (warningLow <= value && value <= warningHigh) {
        setHealthStatus(normal);
    } else if (errorLow <= value && value <= errorHigh) {
        setHealthStatus(warning);
    } else {
        setHealthStatus(error);
    }
    PropertyDisplayLabel::setText(shown);
}

void PropertyDisplayLabelHealth::showUnknown()
{
    setHealthStatus(unknown);
    PropertyDisplayLabel::showUnknown();
}

void PropertyDisplayLabelHealth::healthStatusChanged()
{
    setStyleProperty("state", healthStateNames().value(status));
    emit sigHealthStatusChanged(status);
}

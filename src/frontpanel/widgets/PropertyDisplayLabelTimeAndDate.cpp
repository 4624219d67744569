/*
 * Cuts a date-time text at its "T" and shows the piece that was chosen at construction.
 */
#include "frontpanel/widgets/PropertyDisplayLabelTimeAndDate.h"

#include <QStringList>

PropertyDisplayLabelTimeAndDate::PropertyDisplayLabelTimeAndDate(QWidget* parent, bool showTime)
    : PropertyDisplayLabel(parent), showTime_(showTime)
{}

void PropertyDisplayLabelTimeAndDate::setText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('T'));
    // With showTime_ set, "<date>T12:30:00" shows "12:30:00".
    const int index = showTime_ ? 1 : 0;
    // A text without "T" has no time part.
    PropertyDisplayLabel::setText(index < parts.size() ? parts.at(index) : QString());
}

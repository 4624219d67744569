/*
 * Lists two rows bound to the same property, propCurrentTime, each with its own display label and
 * its own editor.
 */
#include "frontpanel/screens/ScreenTimeAndDate.h"

#include "frontpanel/protocol/PropertyTable.h"
#include "frontpanel/screens/ScreenSetDate.h"
#include "frontpanel/screens/ScreenSetTime.h"
#include "frontpanel/widgets/PropertyDisplayLabelTimeAndDate.h"

ScreenTimeAndDate::ScreenTimeAndDate(QWidget* parent) : ScreenData(parent)
{
    // The label's flag tells the rows apart: true for the time, false for the date.
    addPropertyRow(QStringLiteral("Time"), &propCurrentTime, screenSetTime,
                   new PropertyDisplayLabelTimeAndDate(this, true));
    addPropertyRow(QStringLiteral("Date"), &propCurrentTime, screenSetDate,
                   new PropertyDisplayLabelTimeAndDate(this, false));
    showBackItem();
}

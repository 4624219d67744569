#include "frontpanel/widgets/StyleProperty.h"

#include <QStyle>
#include <QWidget>

void setWidgetStyleProperty(QWidget* widget, const char* name, const QVariant& value)
{
    // Polishing is the costly part: a value the widget has already shows
    // as it is, and a widget never polished yet takes the value at its
    // first polish (a list's rows are made by the hundred before they show).
    if (widget->property(name) == value) {
        return;
    }
    widget->setProperty(name, value);
    if (!widget->testAttribute(Qt::WA_WState_Polished)) {
        return;
    }
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

#include "frontpanel/widgets/StyleProperty.h"

#include <QStyle>
#include <QWidget>

void setWidgetStyleProperty(QWidget* widget, const char* name, const QVariant& value)
{
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

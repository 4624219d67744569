#pragma once

#include <QVariant>

class QWidget;

// Sets a dynamic property that the widget's style sheet selects on (`state`,
// `set`, `active`) and re-polishes the widget, so the attribute selectors
// take effect at the next repaint without setting the style sheet again.
// The same value again, or a widget not polished yet, is not re-polished.
void setWidgetStyleProperty(QWidget* widget, const char* name, const QVariant& value);

/*
 * Forwards text to QLabel, whose own setText is not virtual, and style properties to the shared
 * re-polishing helper.
 */
#include "frontpanel/widgets/StyledLabel.h"

#include "frontpanel/widgets/StyleProperty.h"

StyledLabel::StyledLabel(QWidget* parent) : QLabel(parent) {}

void StyledLabel::setText(const QString& text)
{
    QLabel::setText(text);
}

void StyledLabel::setStyleProperty(const char* name, const QVariant& value)
{
    setWidgetStyleProperty(this, name, value);
}

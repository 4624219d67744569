#include "frontpanel/widgets/PropertyDisplayLabel.h"

PropertyDisplayLabel::PropertyDisplayLabel(QWidget* parent) : StyledLabel(parent)
{
    setStyleSheet(QStringLiteral("*{ font-family: RobotoLight; font-size: 17px; color: #FFFFFF}"));
    // Past any reformatting of a subclass: "TBD" is not a value.
    StyledLabel::setText(QString::fromLatin1(kUnknownText));
}

void PropertyDisplayLabel::setText(const QString& text)
{
    StyledLabel::setText(text);
}

void PropertyDisplayLabel::showUnknown()
{
    StyledLabel::setText(QString::fromLatin1(kUnknownText));
}

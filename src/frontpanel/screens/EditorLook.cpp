/*
 * Builds the arrow labels of the value editors, black while normal or hovered and blue once
 * selected; the style sheet picks the colour by the label's state property.
 */
#include "frontpanel/screens/EditorLook.h"

#include "frontpanel/widgets/ItemLabel.h"

namespace {

const char* const kChevronStyle =
    "*{ font-family: FontAwesome; font-size: 15px}"
    "*[state=\"normal\"]{   color: #000000}"
    "*[state=\"hovered\"]{  color: #000000}"
    "*[state=\"selected\"]{ color: #2d96e9}";

}  // namespace

ItemLabel* makeEditorChevron(QWidget* parent, const QString& glyph)
{
    auto* chevron = new ItemLabel(parent, true, false);
    chevron->setStyleSheet(QString::fromLatin1(kChevronStyle));
    chevron->setText(glyph);
    chevron->setAlignment(Qt::AlignCenter);
    return chevron;
}

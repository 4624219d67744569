/*
 * Holds what a list row needs to display its value and open its target. Widgets added here go into
 * both the row's layout and its collection, so valueLayout and collection must be set first.
 */
#include "frontpanel/widgets/DataLine.h"

#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/widgets/Collection.h"
#include "frontpanel/widgets/ItemLabel.h"

#include <QHBoxLayout>

DataLine::DataLine(QObject* parent) : QObject(parent) {}

void DataLine::setInstance(const QString& instance, int index)
{
    instance_ = instance;
    instanceIndex_ = index;
    if (boundProperty != nullptr) {
        // The property takes the index as eight bits, so only 0 to 255 arrive unchanged.
        boundProperty->setInstance(instance, static_cast<quint8>(index));
    }
}

void DataLine::addValueWidget(QWidget* widget)
{
    valueWidgets.append(widget);
    addWidget(widget);
}

void DataLine::addWidget(QWidget* widget)
{
    // The widget goes in before the layout's last item, the stretch of the call before. From an
    // empty layout, two calls leave widget, widget, stretch, stretch.
    if (valueLayout->count() > 0) {
        valueLayout->insertWidget(valueLayout->count() - 1, widget);
    } else {
        valueLayout->addWidget(widget);
    }
    valueLayout->addStretch(1);
    collection->add(widget);
}

void DataLine::setValueText(const QString& name, const QString& text)
{
    valueTexts_.insert(name, text);
}

void DataLine::setDisplayText(const QString& text)
{
    // A repeated text ends here without touching the label, so the first value widget should be
    // added before the text is set.
    if (text == displayText_) {
        return;
    }
    displayText_ = text;
    if (!valueWidgets.isEmpty()) {
        if (auto* label = qobject_cast<StyledLabel*>(valueWidgets.first())) {
            label->setText(text);
        }
    }
}

void DataLine::setCaption(const QString& text)
{
    if (caption != nullptr) {
        caption->setText(text);
    }
}

/*
 * Passes one call on to a group of widgets. Two sets are kept: showing and hiding go through all
 * the widgets, while normal, hover and select reach only those that are also an InterfaceItem.
 */
#include "frontpanel/widgets/Collection.h"

#include "frontpanel/widgets/InterfaceItem.h"

#include <QWidget>

Collection::Collection(QObject* parent) : QObject(parent) {}

void Collection::add(QWidget* widget)
{
    widgets_.insert(widget);
    if (InterfaceItem* item = qobject_cast<InterfaceItem*>(widget)) {
        items_.insert(item);
    }
}

void Collection::removeWidget(QWidget* widget)
{
    widgets_.remove(widget);
    // The cast needs a living widget: once its destructor has got down to QObject it yields null
    // and the item would stay in the set.
    if (InterfaceItem* item = qobject_cast<InterfaceItem*>(widget)) {
        items_.remove(item);
    }
}

void Collection::show(bool hidden)
{
    for (QWidget* widget : qAsConst(widgets_)) {
        widget->setVisible(true);
    }
    // The flag is independent of the visibility just set: show(true) displays the widgets, yet the
    // cursor passes over the collection.
    hidden_ = hidden;
}

void Collection::hide()
{
    for (QWidget* widget : qAsConst(widgets_)) {
        widget->setVisible(false);
    }
    hidden_ = true;
}

void Collection::normal()
{
    for (InterfaceItem* item : qAsConst(items_)) {
        item->normal();
    }
}

void Collection::hover()
{
    for (InterfaceItem* item : qAsConst(items_)) {
        item->hover();
    }
}

void Collection::select()
{
    // A selection may change the set (a row's action rebuilds its screen).
    const QSet<InterfaceItem*> items = items_;
    for (InterfaceItem* item : items) {
        item->select();
    }
}

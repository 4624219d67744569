#include "frontpanel/widgets/ItemLabel.h"

#include "frontpanel/widgets/NavigationManager.h"

ItemLabel::ItemLabel(QWidget* parent, bool selectable, bool takesFocus)
    : StyledLabel(parent), selectable_(selectable), takesFocus_(takesFocus)
{
    normal();
}

void ItemLabel::normal()
{
    setStyleProperty("state", QStringLiteral("normal"));
    emit signalNormaled();
}

void ItemLabel::hover()
{
    setStyleProperty("state", QStringLiteral("hovered"));
    emit signalHovered();
}

void ItemLabel::select()
{
    if (selectable_) {
        setStyleProperty("state", QStringLiteral("selected"));
        if (takesFocus_) {
            NavigationManager::instance()->pushFocus(this);
        }
    }
    emit signalSelected();
}

void ItemLabel::deselect(bool chosen)
{
    if (selectable_ && takesFocus_) {
        NavigationManager::instance()->popFocus(this);
    }
    if (chosen) {
        emit signalChosen();
    }
    emit signalDeselected();
}

/*
 * Switches a label between its normal, hovered and selected looks and reports each change by a
 * signal. A label that is selectable and takes focus pushes itself on the NavigationManager's
 * focus stack in select and leaves it in deselect, so the two belong in pairs. In between, a
 * subclass passes its keys to wheelKeyPress, which steps the value or ends the edit through
 * deselect.
 */
#include "frontpanel/widgets/ItemLabel.h"

#include "frontpanel/widgets/FocusedItemKeys.h"
#include "frontpanel/widgets/NavigationManager.h"
#include "frontpanel/widgets/ProgramEnd.h"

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
    // A label that is not selectable keeps its look and only emits the signal, as a plain button
    // does.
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
    // popFocus ignores a widget that is not on top of the focus stack.
    if (selectable_ && takesFocus_) {
        NavigationManager::instance()->popFocus(this);
    }
    if (chosen) {
        emit signalChosen();
    }
    emit signalDeselected();
}

void ItemLabel::wheelKeyPress(int key, QString& savedText, const std::function<void(int)>& step)
{
    switch (focusedItemKey(key)) {
        case FocusedItemKey::Up:
            step(kWheelStep);
            break;
        case FocusedItemKey::Down:
            step(-kWheelStep);
            break;
        case FocusedItemKey::FastUp:
            step(kWheelFastStep);
            break;
        case FocusedItemKey::FastDown:
            step(-kWheelFastStep);
            break;
        case FocusedItemKey::Commit:
            savedText = text();
            deselect(true);
            break;
        case FocusedItemKey::Cancel:
            // Restored before deselect, so listeners to signalDeselected already read the old
            // text.
            setText(savedText);
            deselect(false);
            break;
        case FocusedItemKey::EndProgram:
            endProgram();
        case FocusedItemKey::None:
            break;
    }
}
